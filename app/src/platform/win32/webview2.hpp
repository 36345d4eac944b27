#pragma once
// The WebView2 interfaces this program calls or implements, declared here from their
// published ABI (SDK 1.0.3351.48): every interface derives from IUnknown, every method
// returns HRESULT with the COM calling convention, and a derived interface's methods
// follow its base's in the vtable. Only the slots up to the last one we use are
// declared; the ones we skip are held by `slot_N` placeholders so that the later ones
// keep their place. No destructor is declared: it would take a slot.
//
// No loader DLL is used: the program finds the runtime itself and calls the entry point
// of the runtime's client DLL (platform/win32/runtime_discovery.hpp).

#include <windows.h>

#include <eventtoken.h>
#include <objidl.h>

namespace ravelin::webview2 {

// The runtime version the declarations above were taken from, which the environment
// options declare as the oldest runtime they are compatible with.
inline constexpr const wchar_t* target_compatible_browser_version = L"138.0.3351.48";

#define RAVELIN_WEBVIEW2_SLOT(n) virtual HRESULT STDMETHODCALLTYPE slot_##n() = 0

struct ICoreWebView2Settings;
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;  // nothing of it is read
struct ICoreWebView2ProcessFailedEventArgs;

// {2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}; implemented by the program.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}; implemented by the program.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* result) = 0;  // 3
};

// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}; implemented by the program.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* result) = 0;  // 3
};

// {B99369F3-9B11-47B5-BC6F-8E7895FCEA17}; implemented by the program. `id` is borrowed.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR id) = 0;  // 3
};

// {49511172-CC67-4BCA-9923-137112F4C4CC}; implemented by the program. `result` is borrowed.
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result) = 0;  // 3
};

// {AB00B74C-15F1-4646-80E8-E76341D25D71}; implemented by the program.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;  // 3
};

// {D4C185FE-C81C-4989-97AF-2D3FA7AB5651}; implemented by the program.
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;  // 3
};

// {57213F19-00E6-49FA-8E07-898EA01ECBD2}; implemented by the program.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;  // 3
};

// {9ADBE429-F36D-432B-9DDC-F8881FBD76E3}; implemented by the program.
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;  // 3
};

// {79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}; implemented by the program.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;  // 3
};

// Handed to the handler above; only the kind of failure is read.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;  // 3
};

// {AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}: made by the environment and handed on; the
// program calls none of its own methods.
struct ICoreWebView2WebResourceResponse : IUnknown {};

// {B96D755E-0319-4E92-A296-23436F46A1FC}
struct ICoreWebView2Environment : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                              LPCWSTR headers,
                                                              ICoreWebView2WebResourceResponse** response) = 0;  // 4
};

// {C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}
struct ICoreWebView2Deferral : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;  // 3
};

// {97055CD4-512C-4264-8B5F-E3F446CEA6A5}
struct ICoreWebView2WebResourceRequest : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
};

// {453E667F-12C7-49D4-BE6D-DDBE7956F57A}
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;  // 3
  RAVELIN_WEBVIEW2_SLOT(4);  // get_Response
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;             // 6
};

// {34ACB11C-FC37-4418-9132-F9C21D1EAFB9}: put_NewWindow comes before get_NewWindow.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  RAVELIN_WEBVIEW2_SLOT(3);  // get_Uri
  RAVELIN_WEBVIEW2_SLOT(4);  // put_NewWindow
  RAVELIN_WEBVIEW2_SLOT(5);  // get_NewWindow
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
};

// {0F99A40C-E962-4207-9E92-E3D542EFF849}
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;  // 3
  RAVELIN_WEBVIEW2_SLOT(4);  // get_WebMessageAsJson
  // Fails when the page posted something other than a string.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;  // 5
};

// {4D00C0D1-9434-4EB6-8078-8697A560334F}
struct ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;   // by value
  RAVELIN_WEBVIEW2_SLOT(7);   // get_ZoomFactor
  RAVELIN_WEBVIEW2_SLOT(8);   // put_ZoomFactor
  RAVELIN_WEBVIEW2_SLOT(9);   // add_ZoomFactorChanged
  RAVELIN_WEBVIEW2_SLOT(10);  // remove_ZoomFactorChanged
  RAVELIN_WEBVIEW2_SLOT(11);  // SetBoundsAndZoomFactor
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;  // 12
  RAVELIN_WEBVIEW2_SLOT(13);  // add_MoveFocusRequested
  RAVELIN_WEBVIEW2_SLOT(14);  // remove_MoveFocusRequested
  RAVELIN_WEBVIEW2_SLOT(15);  // add_GotFocus
  RAVELIN_WEBVIEW2_SLOT(16);  // remove_GotFocus
  RAVELIN_WEBVIEW2_SLOT(17);  // add_LostFocus
  RAVELIN_WEBVIEW2_SLOT(18);  // remove_LostFocus
  RAVELIN_WEBVIEW2_SLOT(19);  // add_AcceleratorKeyPressed
  RAVELIN_WEBVIEW2_SLOT(20);  // remove_AcceleratorKeyPressed
  RAVELIN_WEBVIEW2_SLOT(21);  // get_ParentWindow
  RAVELIN_WEBVIEW2_SLOT(22);  // put_ParentWindow
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                              // 24
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;  // 25
};

// {C979903E-D4CA-4228-92EB-47EE3FA96EAB}
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  RAVELIN_WEBVIEW2_SLOT(26);  // get_DefaultBackgroundColor
  RAVELIN_WEBVIEW2_SLOT(27);  // put_DefaultBackgroundColor
};

// {F9614724-5D2B-41DC-AEF7-73D62B51543B}
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
  RAVELIN_WEBVIEW2_SLOT(28);  // get_RasterizationScale
  RAVELIN_WEBVIEW2_SLOT(29);  // put_RasterizationScale
  RAVELIN_WEBVIEW2_SLOT(30);  // get_ShouldDetectMonitorScaleChanges
  RAVELIN_WEBVIEW2_SLOT(31);  // put_ShouldDetectMonitorScaleChanges
  RAVELIN_WEBVIEW2_SLOT(32);  // add_RasterizationScaleChanged
  RAVELIN_WEBVIEW2_SLOT(33);  // remove_RasterizationScaleChanged
  RAVELIN_WEBVIEW2_SLOT(34);  // get_BoundsMode
  RAVELIN_WEBVIEW2_SLOT(35);  // put_BoundsMode
};

// {97D418D5-A426-4E49-A151-E1A10F327D9E}
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
  virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;  // 36
  virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;   // 37
};

// {76ECEACB-0462-4D94-AC83-423A6793775E}
struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                         // 4
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                           // 5
  RAVELIN_WEBVIEW2_SLOT(6);    // NavigateToString
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 7
  RAVELIN_WEBVIEW2_SLOT(8);    // remove_NavigationStarting
  RAVELIN_WEBVIEW2_SLOT(9);    // add_ContentLoading
  RAVELIN_WEBVIEW2_SLOT(10);   // remove_ContentLoading
  RAVELIN_WEBVIEW2_SLOT(11);   // add_SourceChanged
  RAVELIN_WEBVIEW2_SLOT(12);   // remove_SourceChanged
  RAVELIN_WEBVIEW2_SLOT(13);   // add_HistoryChanged
  RAVELIN_WEBVIEW2_SLOT(14);   // remove_HistoryChanged
  RAVELIN_WEBVIEW2_SLOT(15);   // add_NavigationCompleted
  RAVELIN_WEBVIEW2_SLOT(16);   // remove_NavigationCompleted
  RAVELIN_WEBVIEW2_SLOT(17);   // add_FrameNavigationStarting
  RAVELIN_WEBVIEW2_SLOT(18);   // remove_FrameNavigationStarting
  RAVELIN_WEBVIEW2_SLOT(19);   // add_FrameNavigationCompleted
  RAVELIN_WEBVIEW2_SLOT(20);   // remove_FrameNavigationCompleted
  RAVELIN_WEBVIEW2_SLOT(21);   // add_ScriptDialogOpening
  RAVELIN_WEBVIEW2_SLOT(22);   // remove_ScriptDialogOpening
  RAVELIN_WEBVIEW2_SLOT(23);   // add_PermissionRequested
  RAVELIN_WEBVIEW2_SLOT(24);   // remove_PermissionRequested
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      EventRegistrationToken* token) = 0;  // 25
  RAVELIN_WEBVIEW2_SLOT(26);   // remove_ProcessFailed
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
  RAVELIN_WEBVIEW2_SLOT(28);   // RemoveScriptToExecuteOnDocumentCreated
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
  RAVELIN_WEBVIEW2_SLOT(30);   // CapturePreview
  RAVELIN_WEBVIEW2_SLOT(31);   // Reload
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;  // 32
  RAVELIN_WEBVIEW2_SLOT(33);   // PostWebMessageAsString
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 34
  RAVELIN_WEBVIEW2_SLOT(35);   // remove_WebMessageReceived
  RAVELIN_WEBVIEW2_SLOT(36);   // CallDevToolsProtocolMethod
  RAVELIN_WEBVIEW2_SLOT(37);   // get_BrowserProcessId
  RAVELIN_WEBVIEW2_SLOT(38);   // get_CanGoBack
  RAVELIN_WEBVIEW2_SLOT(39);   // get_CanGoForward
  RAVELIN_WEBVIEW2_SLOT(40);   // GoBack
  RAVELIN_WEBVIEW2_SLOT(41);   // GoForward
  RAVELIN_WEBVIEW2_SLOT(42);   // GetDevToolsProtocolEventReceiver
  RAVELIN_WEBVIEW2_SLOT(43);   // Stop
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // 44
  RAVELIN_WEBVIEW2_SLOT(45);   // remove_NewWindowRequested
  RAVELIN_WEBVIEW2_SLOT(46);   // add_DocumentTitleChanged
  RAVELIN_WEBVIEW2_SLOT(47);   // remove_DocumentTitleChanged
  RAVELIN_WEBVIEW2_SLOT(48);   // get_DocumentTitle
  RAVELIN_WEBVIEW2_SLOT(49);   // AddHostObjectToScript
  RAVELIN_WEBVIEW2_SLOT(50);   // RemoveHostObjectFromScript
  RAVELIN_WEBVIEW2_SLOT(51);   // OpenDevToolsWindow
  RAVELIN_WEBVIEW2_SLOT(52);   // add_ContainsFullScreenElementChanged
  RAVELIN_WEBVIEW2_SLOT(53);   // remove_ContainsFullScreenElementChanged
  RAVELIN_WEBVIEW2_SLOT(54);   // get_ContainsFullScreenElement
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;  // 55
  RAVELIN_WEBVIEW2_SLOT(56);   // remove_WebResourceRequested
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int resource_context) = 0;  // 57
};

// {E562E4F0-D7FA-43AC-8D71-C05150499F00}
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;
};

// {EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};

// {FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;
};

// {CB56846C-4168-4D53-B04F-03B6D6796FF2}: the password pair comes before the autofill pair.
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) = 0;  // 25
  virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) = 0;
};

// {183E7052-1D03-43A0-AB99-98E043B66B39}
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;
};

// {11CB3ACD-9BC8-43B8-83BF-F40753714F87}
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
  virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* value) = 0;  // 31
  virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) = 0;
};

// {488DC902-35EF-42D2-BC7D-94B65C4BC49C}
struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
  RAVELIN_WEBVIEW2_SLOT(33);  // get_HiddenPdfToolbarItems
  RAVELIN_WEBVIEW2_SLOT(34);  // put_HiddenPdfToolbarItems
};

// {9E6B0E8F-86AD-4E81-8147-A9B5EDB68650}
struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
  RAVELIN_WEBVIEW2_SLOT(35);  // get_IsReputationCheckingRequired
  RAVELIN_WEBVIEW2_SLOT(36);  // put_IsReputationCheckingRequired
};

// {0528A73B-E92D-49F4-927A-E547DDDAA37D}
struct ICoreWebView2Settings9 : ICoreWebView2Settings8 {
  virtual HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* value) = 0;  // 37
  virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) = 0;
};

#undef RAVELIN_WEBVIEW2_SLOT

// Interface identifiers.
inline constexpr IID IID_EnvironmentOptions{0x2FDE08A8, 0x1E9A, 0x4766, {0x8C, 0x05, 0x95, 0xA9, 0xCE, 0xB9, 0xD1, 0xC5}};
inline constexpr IID IID_EnvironmentCompletedHandler{0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
inline constexpr IID IID_ControllerCompletedHandler{0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
inline constexpr IID IID_Environment{0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
inline constexpr IID IID_Controller{0x4D00C0D1, 0x9434, 0x4EB6, {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
inline constexpr IID IID_Controller2{0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
inline constexpr IID IID_Controller3{0xF9614724, 0x5D2B, 0x41DC, {0xAE, 0xF7, 0x73, 0xD6, 0x2B, 0x51, 0x54, 0x3B}};
inline constexpr IID IID_Controller4{0x97D418D5, 0xA426, 0x4E49, {0xA1, 0x51, 0xE1, 0xA1, 0x0F, 0x32, 0x7D, 0x9E}};
inline constexpr IID IID_WebView{0x76ECEACB, 0x0462, 0x4D94, {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
inline constexpr IID IID_Settings{0xE562E4F0, 0xD7FA, 0x43AC, {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
inline constexpr IID IID_Settings2{0xEE9A0F68, 0xF46C, 0x4E32, {0xAC, 0x23, 0xEF, 0x8C, 0xAC, 0x22, 0x4D, 0x2A}};
inline constexpr IID IID_Settings3{0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};
inline constexpr IID IID_Settings4{0xCB56846C, 0x4168, 0x4D53, {0xB0, 0x4F, 0x03, 0xB6, 0xD6, 0x79, 0x6F, 0xF2}};
inline constexpr IID IID_Settings5{0x183E7052, 0x1D03, 0x43A0, {0xAB, 0x99, 0x98, 0xE0, 0x43, 0xB6, 0x6B, 0x39}};
inline constexpr IID IID_Settings6{0x11CB3ACD, 0x9BC8, 0x43B8, {0x83, 0xBF, 0xF4, 0x07, 0x53, 0x71, 0x4F, 0x87}};
inline constexpr IID IID_Settings9{0x0528A73B, 0xE92D, 0x49F4, {0x92, 0x7A, 0xE5, 0x47, 0xDD, 0xDA, 0xA3, 0x7D}};
inline constexpr IID IID_AddScriptCompletedHandler{0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}};
inline constexpr IID IID_ExecuteScriptCompletedHandler{0x49511172, 0xCC67, 0x4BCA, {0x99, 0x23, 0x13, 0x71, 0x12, 0xF4, 0xC4, 0xCC}};
inline constexpr IID IID_WebResourceRequestedEventHandler{0xAB00B74C, 0x15F1, 0x4646, {0x80, 0xE8, 0xE7, 0x63, 0x41, 0xD2, 0x5D, 0x71}};
inline constexpr IID IID_NewWindowRequestedEventHandler{0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};
inline constexpr IID IID_NavigationStartingEventHandler{0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
inline constexpr IID IID_ProcessFailedEventHandler{0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};
inline constexpr IID IID_WebMessageReceivedEventHandler{0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
inline constexpr IID IID_WebResourceResponse{0xAAFCC94F, 0xFA27, 0x48FD, {0x97, 0xDF, 0x83, 0x0E, 0xF7, 0x5A, 0xAE, 0xC9}};
inline constexpr IID IID_Deferral{0xC10E7F7B, 0xB585, 0x46F0, {0xA6, 0x23, 0x8B, 0xEF, 0xBF, 0x3E, 0x4E, 0xE0}};
inline constexpr IID IID_WebResourceRequest{0x97055CD4, 0x512C, 0x4264, {0x8B, 0x5F, 0xE3, 0xF4, 0x46, 0xCE, 0xA6, 0xA5}};
inline constexpr IID IID_WebResourceRequestedEventArgs{0x453E667F, 0x12C7, 0x49D4, {0xBE, 0x6D, 0xDD, 0xBE, 0x79, 0x56, 0xF5, 0x7A}};
inline constexpr IID IID_NewWindowRequestedEventArgs{0x34ACB11C, 0xFC37, 0x4418, {0x91, 0x32, 0xF9, 0xC2, 0x1D, 0x1E, 0xAF, 0xB9}};
inline constexpr IID IID_WebMessageReceivedEventArgs{0x0F99A40C, 0xE962, 0x4207, {0x9E, 0x92, 0xE3, 0xD5, 0x42, 0xEF, 0xF8, 0x49}};

// The runtime client DLL's entry point, CreateWebViewEnvironmentWithOptionsInternal,
// exported by name (undecorated). `runtime_type` is 0 for an installed runtime, 1 for a
// fixed-version folder; the options go to the runtime unchanged. Its result says whether
// creation started; the environment, or the error, arrives in the handler.
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

inline constexpr int move_focus_programmatic = 0;  // COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
inline constexpr int web_resource_context_all = 0;  // COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
// COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: the browser process ended and
// the web view with it; the renderers' failures have kinds of their own.
inline constexpr int process_failed_kind_browser_process_exited = 0;

}  // namespace ravelin::webview2
