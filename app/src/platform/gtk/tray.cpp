#include "platform/gtk/tray.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <system_error>
#include <utility>

#include "platform/gtk/menus.hpp"
#include "platform/gtk/pictures.hpp"

namespace ravelin {
namespace {

class NativeTrayIcon final : public TrayIcon {
 public:
  NativeTrayIcon(const std::string& id, TrayHandlers handlers)
      : id_(id),
        handlers_(std::move(handlers)),
        folder_(std::filesystem::path(g_get_user_runtime_dir())),
        indicator_(app_indicator_new(id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)),
        menu_(GTK_MENU(g_object_ref_sink(gtk_menu_new()))) {
    // An indicator shows only with a menu; an empty one stands in until a page sets one.
    app_indicator_set_menu(indicator_, menu_);
  }

  ~NativeTrayIcon() override {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
    remove_picture();
  }

  // The system reads the picture from a file: a new name for each picture, so that it
  // does not keep showing the old one.
  Status set_icon(const Image* icon) override {
    remove_picture();
    if (!icon) {
      app_indicator_set_icon_full(indicator_, "", "");
      return {};
    }
    const std::string name = id_ + "-tray-" + std::to_string(++pictures_);
    const auto file = folder_ / (name + ".png");
    GdkPixbuf* pixbuf = pixbuf_of(*icon);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
      auto failure = fail("cannot write the tray icon's picture to " + file.string() + ": " + error->message);
      g_error_free(error);
      return failure;
    }
    picture_ = file;
    app_indicator_set_icon_theme_path(indicator_, folder_.c_str());
    app_indicator_set_icon_full(indicator_, name.c_str(), title_.c_str());
    return {};
  }

  Status set_menu(const MenuLayout* menu) override {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu_));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    if (menu) NativeMenu::fill(GTK_MENU_SHELL(menu_), *menu, handlers_.on_menu);
    app_indicator_set_menu(indicator_, menu_);
    return {};
  }

  // A StatusNotifierItem shown by this library has no tooltip of its own: the title is
  // what hosts show on hovering, so the tooltip is shown as the title when none is set.
  Status set_tooltip(const std::string& text) override {
    tooltip_ = text;
    if (title_.empty()) app_indicator_set_title(indicator_, text.c_str());
    return {};
  }

  Status set_title(const std::string& text) override {
    title_ = text;
    app_indicator_set_title(indicator_, (text.empty() ? tooltip_ : text).c_str());
    app_indicator_set_label(indicator_, text.c_str(), text.c_str());
    return {};
  }

  Status set_visible(bool visible) override {
    app_indicator_set_status(indicator_, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    return {};
  }

  // Hosts open a StatusNotifierItem's menu on any click; there is no click to report.
  Status set_menu_on_left_click(bool) override { return {}; }

  Status set_temp_dir(const std::filesystem::path& folder) override {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot use " + folder.string() + " for the tray icon's pictures: " + error.message());
    folder_ = folder;
    return {};
  }

 private:
  void remove_picture() {
    if (picture_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(std::exchange(picture_, {}), ignored);
  }

  std::string id_;
  TrayHandlers handlers_;
  std::filesystem::path folder_;
  std::filesystem::path picture_;
  unsigned pictures_ = 0;
  std::string title_, tooltip_;
  AppIndicator* indicator_;
  GtkMenu* menu_;
};

}  // namespace

Result<std::unique_ptr<TrayIcon>> make_tray_icon(const std::string& id, TrayHandlers handlers) {
  return std::unique_ptr<TrayIcon>(std::make_unique<NativeTrayIcon>(id, std::move(handlers)));
}

}  // namespace ravelin
