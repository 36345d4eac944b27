// Our WebView2 declarations against the runtime's published ABI: the vtable slot of every
// method we declare, and every interface identifier. The runtime finds a method by its
// slot alone, so a declaration out of place calls (or is called as) another method; this
// is where that shows, not on a user's machine. The expected numbers are the published
// ones, written out here independently of the header.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/win32/webview2.hpp"

namespace ravelin::webview2 {
namespace {

// g++ (the Itanium C++ ABI) represents a pointer to a virtual member function as one plus
// the function's byte offset in the vtable, and an adjustment of the object pointer.
template <class Member>
long slot_of(Member member) {
  // The fields must keep this order and these widths, because the bytes of a member pointer are
  // copied straight over them. Nothing here is converted by the compiler.
  struct Representation {
    // Odd for a virtual function, since vtable offsets are multiples of the pointer size and one
    // is added. For a non-virtual function this word holds its address instead, and the low bit
    // tells the two apart.
    std::uintptr_t function;
    // Bytes to add to the object pointer before the call. It is zero when the method is reached
    // through the object's first vtable pointer, which is the only one a COM caller sees.
    std::ptrdiff_t adjustment;
  } raw;
  // An ABI that stores member pointers in another size stops the build here. Without this check
  // the copy below could read past the end of the member pointer, or leave part of it out.
  static_assert(sizeof(Member) == sizeof(Representation));
  // The language has no cast from a member pointer to a plain struct or integer, so the bytes are
  // copied to get at the offset.
  std::memcpy(&raw, &member, sizeof raw);
  // The result -1 matches no published slot, so such a method appears as an ordinary failing row
  // under its own name.
  if ((raw.function & 1) == 0 || raw.adjustment != 0) return -1;  // not a virtual function of the interface itself
  // Takes off the added one and turns bytes into an index. With 8-byte pointers, a method in slot
  // 3 is stored as 25, and (25 - 1) / 8 gives 3; with 4-byte pointers it is stored as 13, and (13
  // - 1) / 4 gives 3 as well, so the table holds for both widths.
  return static_cast<long>((raw.function - 1) / sizeof(void*));
}

// One row of the slot table. SLOT fills the fields by position, so their order here and in the
// macro must stay the same.
struct SlotCase {
  const char* method;
  // Worked out from the header by slot_of while the table is built, never typed in by hand.
  long declared;
  // Counted from zero and including the three IUnknown methods in slots 0 to 2, so an interface
  // deriving directly from IUnknown has its first own method in slot 3.
  long published;
};

// A macro is needed because the method is used both as text and as a member name.
// SLOT(ICoreWebView2, Navigate, 5) becomes the string "ICoreWebView2::Navigate", the slot of
// &ICoreWebView2::Navigate, and 5. The method must not be overloaded, or taking its address would
// be ambiguous.
#define SLOT(type, method, published) {#type "::" #method, slot_of(&type::method), published}

// Only addresses of members are taken; no WebView2 object is created and none of the listed
// methods is called.
TEST(WebView2Declarations, EveryDeclaredMethodSitsInItsPublishedSlot) {
  // Numbers run on through inheritance: ICoreWebView2Settings ends at 20, so
  // ICoreWebView2Settings2 starts at 21. Where they jump, as from put_Bounds at 6 to MoveFocus at
  // 12, the header must still have virtual functions filling slots 7 to 11, or every later method
  // moves down. A new method used by the program needs its own row.
  const SlotCase cases[] = {
      // Implemented by the program: every slot.
      SLOT(ICoreWebView2EnvironmentOptions, get_AdditionalBrowserArguments, 3),
      SLOT(ICoreWebView2EnvironmentOptions, put_AdditionalBrowserArguments, 4),
      SLOT(ICoreWebView2EnvironmentOptions, get_Language, 5),
      SLOT(ICoreWebView2EnvironmentOptions, put_Language, 6),
      SLOT(ICoreWebView2EnvironmentOptions, get_TargetCompatibleBrowserVersion, 7),
      SLOT(ICoreWebView2EnvironmentOptions, put_TargetCompatibleBrowserVersion, 8),
      SLOT(ICoreWebView2EnvironmentOptions, get_AllowSingleSignOnUsingOSPrimaryAccount, 9),
      SLOT(ICoreWebView2EnvironmentOptions, put_AllowSingleSignOnUsingOSPrimaryAccount, 10),
      SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke, 3),
      SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke, 3),
      SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke, 3),
      SLOT(ICoreWebView2ExecuteScriptCompletedHandler, Invoke, 3),
      SLOT(ICoreWebView2WebResourceRequestedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2NewWindowRequestedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2WebMessageReceivedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2NavigationStartingEventHandler, Invoke, 3),
      SLOT(ICoreWebView2ProcessFailedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind, 3),
      // Called by the program.
      SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller, 3),
      SLOT(ICoreWebView2Environment, CreateWebResourceResponse, 4),
      SLOT(ICoreWebView2Controller, get_IsVisible, 3),
      SLOT(ICoreWebView2Controller, put_IsVisible, 4),
      SLOT(ICoreWebView2Controller, get_Bounds, 5),
      SLOT(ICoreWebView2Controller, put_Bounds, 6),
      SLOT(ICoreWebView2Controller, MoveFocus, 12),
      SLOT(ICoreWebView2Controller, NotifyParentWindowPositionChanged, 23),
      SLOT(ICoreWebView2Controller, Close, 24),
      SLOT(ICoreWebView2Controller, get_CoreWebView2, 25),
      SLOT(ICoreWebView2Controller4, get_AllowExternalDrop, 36),
      SLOT(ICoreWebView2Controller4, put_AllowExternalDrop, 37),
      SLOT(ICoreWebView2, get_Settings, 3),
      SLOT(ICoreWebView2, get_Source, 4),
      SLOT(ICoreWebView2, Navigate, 5),
      SLOT(ICoreWebView2, add_NavigationStarting, 7),
      SLOT(ICoreWebView2, add_ProcessFailed, 25),
      SLOT(ICoreWebView2, AddScriptToExecuteOnDocumentCreated, 27),
      SLOT(ICoreWebView2, ExecuteScript, 29),
      SLOT(ICoreWebView2, PostWebMessageAsJson, 32),
      SLOT(ICoreWebView2, add_WebMessageReceived, 34),
      SLOT(ICoreWebView2, add_NewWindowRequested, 44),
      SLOT(ICoreWebView2, add_WebResourceRequested, 55),
      SLOT(ICoreWebView2, AddWebResourceRequestedFilter, 57),
      SLOT(ICoreWebView2Settings, get_IsScriptEnabled, 3),
      SLOT(ICoreWebView2Settings, put_IsScriptEnabled, 4),
      SLOT(ICoreWebView2Settings, get_IsWebMessageEnabled, 5),
      SLOT(ICoreWebView2Settings, put_IsWebMessageEnabled, 6),
      SLOT(ICoreWebView2Settings, get_AreDefaultScriptDialogsEnabled, 7),
      SLOT(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled, 8),
      SLOT(ICoreWebView2Settings, get_IsStatusBarEnabled, 9),
      SLOT(ICoreWebView2Settings, put_IsStatusBarEnabled, 10),
      SLOT(ICoreWebView2Settings, get_AreDevToolsEnabled, 11),
      SLOT(ICoreWebView2Settings, put_AreDevToolsEnabled, 12),
      SLOT(ICoreWebView2Settings, get_AreDefaultContextMenusEnabled, 13),
      SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled, 14),
      SLOT(ICoreWebView2Settings, get_AreHostObjectsAllowed, 15),
      SLOT(ICoreWebView2Settings, put_AreHostObjectsAllowed, 16),
      SLOT(ICoreWebView2Settings, get_IsZoomControlEnabled, 17),
      SLOT(ICoreWebView2Settings, put_IsZoomControlEnabled, 18),
      SLOT(ICoreWebView2Settings, get_IsBuiltInErrorPageEnabled, 19),
      SLOT(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled, 20),
      SLOT(ICoreWebView2Settings2, get_UserAgent, 21),
      SLOT(ICoreWebView2Settings2, put_UserAgent, 22),
      SLOT(ICoreWebView2Settings3, get_AreBrowserAcceleratorKeysEnabled, 23),
      SLOT(ICoreWebView2Settings3, put_AreBrowserAcceleratorKeysEnabled, 24),
      SLOT(ICoreWebView2Settings4, get_IsPasswordAutosaveEnabled, 25),
      SLOT(ICoreWebView2Settings4, put_IsPasswordAutosaveEnabled, 26),
      SLOT(ICoreWebView2Settings4, get_IsGeneralAutofillEnabled, 27),
      SLOT(ICoreWebView2Settings4, put_IsGeneralAutofillEnabled, 28),
      SLOT(ICoreWebView2Settings5, get_IsPinchZoomEnabled, 29),
      SLOT(ICoreWebView2Settings5, put_IsPinchZoomEnabled, 30),
      SLOT(ICoreWebView2Settings6, get_IsSwipeNavigationEnabled, 31),
      SLOT(ICoreWebView2Settings6, put_IsSwipeNavigationEnabled, 32),
      SLOT(ICoreWebView2Settings9, get_IsNonClientRegionSupportEnabled, 37),
      SLOT(ICoreWebView2Settings9, put_IsNonClientRegionSupportEnabled, 38),
      SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_Request, 3),
      SLOT(ICoreWebView2WebResourceRequestedEventArgs, put_Response, 5),
      SLOT(ICoreWebView2WebResourceRequestedEventArgs, GetDeferral, 6),
      SLOT(ICoreWebView2WebResourceRequest, get_Uri, 3),
      SLOT(ICoreWebView2Deferral, Complete, 3),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled, 6),
      SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_Source, 3),
      SLOT(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString, 5),
  };
  // EXPECT rather than ASSERT, so one run lists every misplaced method. A single missing
  // declaration shows as a run of rows that are all off by one, and the first of them points to
  // the place.
  for (const auto& c : cases) EXPECT_EQ(c.declared, c.published) << c.method;
}

#undef SLOT

// Pairs an identifier from the header with its published text. The name is there for the failure
// message, as the constants are named differently: ICoreWebView2 goes with IID_WebView.
struct IidCase {
  const char* name;
  const IID& declared;
  // Must be written exactly as StringFromGUID2 prints it, with braces, hyphens and upper-case hex
  // digits, because the comparison is by character. The same identifier in lower case would fail.
  const wchar_t* published;
};

// QueryInterface goes by the identifier alone, and the compiler accepts any well-formed value, so
// a mistyped digit would otherwise show only as a refused interface at run time.
TEST(WebView2Declarations, EveryInterfaceIdentifierIsThePublishedOne) {
  // Each numbered successor of an interface has an identifier of its own, even though it repeats
  // the slots of the one before, so each needs a separate row.
  const IidCase cases[] = {
      {"ICoreWebView2EnvironmentOptions", IID_EnvironmentOptions, L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
      {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", IID_EnvironmentCompletedHandler,
       L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
      {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", IID_ControllerCompletedHandler,
       L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
      {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", IID_AddScriptCompletedHandler,
       L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
      {"ICoreWebView2ExecuteScriptCompletedHandler", IID_ExecuteScriptCompletedHandler,
       L"{49511172-CC67-4BCA-9923-137112F4C4CC}"},
      {"ICoreWebView2WebResourceRequestedEventHandler", IID_WebResourceRequestedEventHandler,
       L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
      {"ICoreWebView2NewWindowRequestedEventHandler", IID_NewWindowRequestedEventHandler,
       L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
      {"ICoreWebView2WebMessageReceivedEventHandler", IID_WebMessageReceivedEventHandler,
       L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
      {"ICoreWebView2NavigationStartingEventHandler", IID_NavigationStartingEventHandler,
       L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
      {"ICoreWebView2ProcessFailedEventHandler", IID_ProcessFailedEventHandler,
       L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
      {"ICoreWebView2Environment", IID_Environment, L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {"ICoreWebView2Controller", IID_Controller, L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {"ICoreWebView2Controller2", IID_Controller2, L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"},
      {"ICoreWebView2Controller3", IID_Controller3, L"{F9614724-5D2B-41DC-AEF7-73D62B51543B}"},
      {"ICoreWebView2Controller4", IID_Controller4, L"{97D418D5-A426-4E49-A151-E1A10F327D9E}"},
      {"ICoreWebView2", IID_WebView, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {"ICoreWebView2Settings", IID_Settings, L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {"ICoreWebView2Settings2", IID_Settings2, L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
      {"ICoreWebView2Settings3", IID_Settings3, L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
      {"ICoreWebView2Settings4", IID_Settings4, L"{CB56846C-4168-4D53-B04F-03B6D6796FF2}"},
      {"ICoreWebView2Settings5", IID_Settings5, L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
      {"ICoreWebView2Settings6", IID_Settings6, L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
      {"ICoreWebView2Settings9", IID_Settings9, L"{0528A73B-E92D-49F4-927A-E547DDDAA37D}"},
      {"ICoreWebView2WebResourceRequestedEventArgs", IID_WebResourceRequestedEventArgs,
       L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
      {"ICoreWebView2WebResourceRequest", IID_WebResourceRequest, L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
      {"ICoreWebView2WebResourceResponse", IID_WebResourceResponse, L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
      {"ICoreWebView2Deferral", IID_Deferral, L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"},
      {"ICoreWebView2NewWindowRequestedEventArgs", IID_NewWindowRequestedEventArgs,
       L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
      {"ICoreWebView2WebMessageReceivedEventArgs", IID_WebMessageReceivedEventArgs,
       L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
  };
  for (const auto& c : cases) {
    // The text takes 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the terminating
    // null that makes 39, which fits in 40.
    wchar_t text[40] = {};
    // StringFromGUID2 returns the number of characters written, including the null, or 0 if the
    // buffer is too small. ASSERT ends the test then, as there would be no text to compare.
    ASSERT_GT(StringFromGUID2(c.declared, text, 40), 0);
    // Both sides become std::wstring so that the characters are compared; the bare array and
    // pointer would be compared by address.
    EXPECT_EQ(std::wstring(text), std::wstring(c.published)) << c.name;
  }
}

}  // namespace
}  // namespace ravelin::webview2
