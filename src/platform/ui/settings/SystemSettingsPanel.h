#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/system/SystemSettings.h"
#include "platform/ui/views/View.h"

namespace tovrin {
class Bundle;
}

namespace tovrin::ui {

class Label;
class Window;

// The phone's settings page for this application, drawn over the whole window: the location
// permission (Never, or While Using the App) and what the system shows of the app besides (its
// version). Choosing a permission changes the system settings, which tell the location managers.
// There is no way back to "ask": as on a phone, the question is put once.
class SystemSettingsPanel : public View {
    Q_OBJECT
public:
    SystemSettingsPanel(std::shared_ptr<SystemSettings> settings, std::shared_ptr<Bundle> bundle,
                        QWidget* parent = nullptr);
    ~SystemSettingsPanel() override;

    // Opens the panel over the window (or answers the one already open).
    static SystemSettingsPanel* open(Window& window, std::shared_ptr<SystemSettings> settings,
                                     std::shared_ptr<Bundle> bundle);
    // Offers it from the window: the status bar's context menu, Ctrl+Comma and the application's
    // settings address.
    static void install(Window& window, std::shared_ptr<SystemSettings> settings,
                        std::shared_ptr<Bundle> bundle);
    static constexpr const char* Shortcut = "Ctrl+,";

    void close();
    // Escape leaves the page as its Done does.
    bool accessibilityPerformEscape() override {
        close();
        return true;
    }

    // Read as drawn: the bar's title and Done, the section's header, its choices and footnote, the version.
    QWidgetList accessibilityOrder(QWidgetList shown) const override;

protected:
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    class Row;
    void choose(LocationAuthorizationStatus status);
    void refresh();

    std::shared_ptr<SystemSettings> settings_;
    QString appName_;
    QString version_;
    QPointer<Label> title_;
    QPointer<Label> locationHeader_;
    QPointer<Label> locationFootnote_;
    QPointer<View> done_;
    QPointer<Row> never_;
    QPointer<Row> whileUsing_;
    QPointer<Row> versionRow_;
    NotificationToken observation_;
};

}  // namespace tovrin::ui
