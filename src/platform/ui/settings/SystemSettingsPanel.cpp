/*
 * Shows an in-window settings page for the app above a window: a bar with the app's name and Done,
 * two rows choosing the location permission with a footnote, and a version row. open keeps at most
 * one panel as a direct child of the window. install wires a context menu action, the
 * application's settings opener and a keyboard shortcut to open. A choice is written to the shared
 * SystemSettings through choose, and refresh re-reads the status to place the tick. The same
 * refresh runs on each location-authorization change notification. Rows are a private View that
 * draws its own title, tick and value, and runs its action on touch end or accessibility
 * activation.
 */
#include "platform/ui/settings/SystemSettingsPanel.h"

#include <QPainter>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/accessibility/AccessibleView.h"
#include "platform/ui/accessibility/Announcements.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

constexpr double BarHeight = 44;
constexpr double RowHeight = 44;
// Vertical space above each group, where its header sits.
constexpr double SectionGap = 36;
constexpr double Inset = 16;
const QColor GroupedBackground(239, 239, 244);
const QColor Separator(200, 199, 204);
const QColor SecondaryText(109, 109, 114);
const QColor ActionBlue(0, 122, 255);

}  // namespace

// One row of a grouped list: a title, and a check mark or a value at the trailing end.
class SystemSettingsPanel::Row : public View {
public:
    // The action may be null; such a row is display-only, gets no button role and never shows a
    // pressed state.
    Row(const QString& title, std::function<void()> action, QWidget* parent)
        : View(parent), title_(title), action_(std::move(action)) {
        setBackgroundColor(Qt::white);
        setAccessibilityLabel(title);
        if (action_) setAccessibilityRole(QAccessible::Button);
    }
    void setChecked(bool checked) {
        const bool changed = checked != checked_;
        checked_ = checked;
        update();
        // Announces only on a real change, so refresh setting the same status again stays silent.
        if (changed) accessibility::announceStates(this, accessibility::checkedState());
    }
    // A choice of a group, heard with whether it is the one chosen.
    void makeChoice() { setAccessibilityRole(QAccessible::RadioButton); }
    QAccessible::State accessibilityState() const override {
        QAccessible::State state;
        // Only rows made choices report checkable; other rows return an empty state even while a
        // tick is drawn.
        if (accessibilityRole() != QAccessible::RadioButton) return state;
        state.checkable = true;
        state.checked = checked_;
        return state;
    }
    // A row that acts is pressed as a tap would.
    bool accessibilityActivate() override {
        // A display-only row reports the activation as not handled.
        if (!action_) return false;
        action_();
        return true;
    }
    bool isChecked() const { return checked_; }
    // A button's look: coloured, bold, at that side.
    void setTitleStyle(const QColor& color, Qt::Alignment alignment) {
        titleColor_ = color;
        titleAlignment_ = alignment;
    }
    // A hairline at the top, inset, between rows of one group.
    void setSeparatorAbove(bool separator) { separatorAbove_ = separator; }
    void setValue(const QString& value) {
        value_ = value;
        // The value also becomes the accessibility value, so the row is heard as its title and
        // then the value.
        setAccessibilityValue(value);
        update();
    }
    void touchesBegan(const Touches&) override {
        pressed_ = action_ != nullptr;
        update();
    }
    void touchesCancelled(const Touches&) override {
        pressed_ = false;
        update();
    }
    void touchesEnded(const Touches&) override {
        pressed_ = false;
        update();
        // The shading is cleared before the action runs; Done's action closes the panel through
        // deleteLater, so the row is still alive while its action runs.
        if (action_) action_();
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override {
        if (pressed_) painter.fillRect(rect, QColor(217, 217, 217));
        if (separatorAbove_) painter.fillRect(QRectF(Inset, 0, rect.width() - Inset, 0.5), Separator);
        painter.setPen(titleColor_);
        // Any title colour other than exactly black is treated as a button style and drawn bold.
        painter.setFont(titleColor_ == Qt::black ? Font::systemFont(17) : Font::boldSystemFont(17));
        painter.drawText(rect.adjusted(Inset, 0, -Inset, 0), Qt::AlignVCenter | titleAlignment_, title_);
        if (checked_) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ActionBlue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The tick ends Inset from the right edge, 6 above the centre; its three points span
            // 13 wide and 12 tall.
            const QPointF end(rect.right() - Inset, rect.center().y() - 6);
            painter.drawPolyline(QPolygonF({end + QPointF(-13, 7), end + QPointF(-8, 12), end}));
        }
        if (!value_.isEmpty()) {
            painter.setPen(SecondaryText);
            painter.drawText(rect.adjusted(Inset, 0, -Inset, 0), Qt::AlignVCenter | Qt::AlignRight, value_);
        }
    }

private:
    QString title_;
    QString value_;
    std::function<void()> action_;
    bool checked_ = false;
    bool pressed_ = false;
    bool separatorAbove_ = false;
    QColor titleColor_ = Qt::black;
    Qt::Alignment titleAlignment_ = Qt::AlignLeft;
};

SystemSettingsPanel::SystemSettingsPanel(std::shared_ptr<SystemSettings> settings,
                                         std::shared_ptr<Bundle> bundle, QWidget* parent)
    : View(parent), settings_(std::move(settings)) {
    setAccessibilityIdentifier(QStringLiteral("SystemSettingsPanel"));
    setBackgroundColor(GroupedBackground);
    // Without a bundle, both the title and version_ stay empty, so the version row shows no value.
    appName_ =
        bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString() : QString();
    if (bundle) {
        // The short version with the build in parentheses, such as "1.0 (7)".
        version_ = QStringLiteral("%1 (%2)").arg(
            bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString(),
            bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString());
    }
    const auto addLabel = [this](const QString& text, const QFont& font, const QColor& color) {
        auto* label = new Label(text, this);
        label->setFont(font);
        label->setTextColor(color);
        return label;
    };
    title_ = addLabel(appName_, Font::boldSystemFont(17), Qt::black);
    title_->setTextAlignment(Qt::AlignCenter);
    title_->setAccessibilityRole(QAccessible::Heading);
    title_->setAccessibilityIdentifier(QStringLiteral("SystemSettingsTitle"));
    locationHeader_ = addLabel(localizedString("ALLOW LOCATION ACCESS"), Font::systemFont(13), SecondaryText);
    locationHeader_->setAccessibilityRole(QAccessible::Heading);
    locationFootnote_ = addLabel(localizedString("The app uses your location to show the members near you."),
                                 Font::systemFont(13), SecondaryText);
    locationFootnote_->setNumberOfLines(0);
    // Actions capture a QPointer instead of this, so an action that runs after the panel is
    // deleted does nothing.
    QPointer<SystemSettingsPanel> self(this);
    auto* done = new Row(
        localizedString("Done"),
        [self] {
            if (self) self->close();
        },
        this);
    // Done sits on the bar's painted grey, so its own white background is cleared.
    done->setBackgroundColor(Qt::transparent);
    done->setTitleStyle(ActionBlue, Qt::AlignRight);
    done->setAccessibilityIdentifier(QStringLiteral("SystemSettingsDone"));
    done_ = done;
    never_ = new Row(
        localizedString("Never"),
        [self] {
            if (self) self->choose(LocationAuthorizationStatus::Denied);
        },
        this);
    never_->setAccessibilityIdentifier(QStringLiteral("LocationNever"));
    never_->makeChoice();
    whileUsing_ = new Row(
        localizedString("While Using the App"),
        [self] {
            if (self) self->choose(LocationAuthorizationStatus::AuthorizedWhenInUse);
        },
        this);
    whileUsing_->setAccessibilityIdentifier(QStringLiteral("LocationWhileUsing"));
    whileUsing_->makeChoice();
    // A hairline separates it from Never within the same group.
    whileUsing_->setSeparatorAbove(true);
    versionRow_ = new Row(localizedString("Version"), nullptr, this);
    versionRow_->setValue(version_);
    versionRow_->setAccessibilityIdentifier(QStringLiteral("SystemSettingsVersion"));
    // The permission may change elsewhere (the prompt) while the panel is open.
    observation_ = settings_->notificationCenter()->addObserver(
        SystemSettings::LocationAuthorizationDidChangeNotification, nullptr,
        [this](const Notification&) { refresh(); });
    // Sets the first ticks; it must come after never_ and whileUsing_ exist, since refresh
    // dereferences both.
    refresh();
}

SystemSettingsPanel::~SystemSettingsPanel() = default;

SystemSettingsPanel* SystemSettingsPanel::open(Window& window, std::shared_ptr<SystemSettings> settings,
                                               std::shared_ptr<Bundle> bundle) {
    // An existing panel is returned as it is, without being raised or laid out again.
    if (auto* shown = window.findChild<SystemSettingsPanel*>(QString(), Qt::FindDirectChildrenOnly))
        return shown;
    // The keyboard goes down, as when the member leaves for the system's settings.
    window.endEditing(true);
    auto* panel = new SystemSettingsPanel(std::move(settings), std::move(bundle), &window);
    // Covers the whole window, is raised above its siblings, and is laid out now so its rows have
    // frames before this returns.
    panel->setFrame(window.bounds());
    panel->show();
    panel->raise();
    panel->layoutIfNeeded();
    return panel;
}

void SystemSettingsPanel::install(Window& window, std::shared_ptr<SystemSettings> settings,
                                  std::shared_ptr<Bundle> bundle) {
    // Openers registered here do nothing once the window is gone.
    QPointer<Window> target(&window);
    // Holds strong references to the settings and bundle for the menu action and the shortcut.
    auto opener = [target, settings, bundle] {
        if (target) open(*target, settings, bundle);
    };
    window.addContextMenuAction(localizedString("System Settings for This App…"), opener);
    // The application outlives the window and the settings it holds: it keeps them weakly.
    if (const auto& application = window.application()) {
        application->setSettingsOpener([target, weakSettings = std::weak_ptr<SystemSettings>(settings),
                                        weakBundle = std::weak_ptr<Bundle>(bundle)] {
            const auto held = weakSettings.lock();
            // Opens only while the window and settings are both alive; a lost bundle gives a panel
            // with an empty name and version.
            if (target && held) open(*target, held, weakBundle.lock());
        });
    }
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(Shortcut)), &window);
    // Fires only while this window is active; the window as context object drops the connection
    // when the window is destroyed.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, opener);
}

void SystemSettingsPanel::close() {
    // Hidden at once and deleted on return to the event loop, so a Row action that calls close can
    // finish.
    hide();
    deleteLater();
}

void SystemSettingsPanel::choose(LocationAuthorizationStatus status) {
    // Written before refresh so that refresh reads back the new status.
    settings_->setLocationAuthorizationStatus(status);
    refresh();
}

void SystemSettingsPanel::refresh() {
    const LocationAuthorizationStatus status = settings_->locationAuthorizationStatus();
    // Restricted also ticks Never; any status other than those three leaves both rows unticked.
    never_->setChecked(status == LocationAuthorizationStatus::Denied ||
                       status == LocationAuthorizationStatus::Restricted);
    whileUsing_->setChecked(status == LocationAuthorizationStatus::AuthorizedWhenInUse);
}

// Under the status bar: a bar with the app's name and Done; a section "LOCATION" with the two
// choices and a footnote; a section with the version.
void SystemSettingsPanel::layoutSubviews() {
    const double width = bounds().width();
    const double top = Window::StatusBarHeight;
    // The title is centred between 80-point margins so it stays clear of Done, which takes the
    // rightmost 96 points.
    title_->setFrame(QRectF(80, top, std::max(0.0, width - 160), BarHeight));
    done_->setFrame(QRectF(width - 96, top, 96, BarHeight));
    // y is the top of the location group.
    double y = top + BarHeight + SectionGap;
    const double textWidth = std::max(0.0, width - 2 * Inset);
    const double headerHeight = std::ceil(locationHeader_->sizeThatFits(QSizeF(textWidth, 0)).height());
    // The header sits 6 points above the rows: with y 100 and a header 16 high, its top is 78.
    locationHeader_->setFrame(QRectF(Inset, y - 6 - headerHeight, textWidth, headerHeight));
    never_->setFrame(QRectF(0, y, width, RowHeight));
    whileUsing_->setFrame(QRectF(0, y + RowHeight, width, RowHeight));
    const double footnoteHeight =
        std::min(40.0, std::ceil(locationFootnote_->sizeThatFits(QSizeF(textWidth, 0)).height()));
    locationFootnote_->setFrame(QRectF(Inset, y + 2 * RowHeight + 6, textWidth, footnoteHeight));
    // The next group starts after the two rows, the gap and 34 points for the footnote: from y
    // 100, that gives 258.
    y += 2 * RowHeight + SectionGap + 34;
    versionRow_->setFrame(QRectF(0, y, width, RowHeight));
}

QWidgetList SystemSettingsPanel::accessibilityOrder(QWidgetList shown) const {
    return accessibility::inReadingOrder(std::move(shown));
}

void SystemSettingsPanel::drawRect(QPainter& painter, const QRectF& rect) {
    const double width = rect.width();
    const double top = Window::StatusBarHeight;
    // The bar's background also covers the status bar area above it.
    painter.fillRect(QRectF(0, 0, width, top + BarHeight), QColor(247, 247, 247));
    painter.fillRect(QRectF(0, top + BarHeight - 0.5, width, 0.5), Separator);
    // The two location rows form one group; the line between them is drawn by whileUsing_ itself.
    const QRectF locationRows = never_->frame().united(whileUsing_->frame());
    for (const QRectF& group : {locationRows, versionRow_->frame()}) {
        // The top hairline lies half a point above the group, outside the row, so the white row
        // painted over the panel does not cover it; the bottom one starts just below the row.
        painter.fillRect(QRectF(0, group.top() - 0.5, width, 0.5), Separator);
        painter.fillRect(QRectF(0, group.bottom(), width, 0.5), Separator);
    }
}

}  // namespace tovrin::ui
