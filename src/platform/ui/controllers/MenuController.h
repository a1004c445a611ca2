#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

namespace tovrin::ui {

class View;

// One item of the contextual menu: what it reads and the action it sends.
class MenuItem {
public:
    MenuItem(QString title, QString action) : title_(std::move(title)), action_(std::move(action)) {}

    const QString& title() const { return title_; }
    const QString& action() const { return action_; }

private:
    QString title_;
    QString action_;
};

// The process's one contextual menu (the phone's edit menu): a row of items in a dark callout above
// (or, without room, below) a target rectangle, drawn in the target's window over everything else.
// The items shown are those the target view allows (`Responder::canPerformAction`, asked along its
// responder chain); the chosen one is sent the same way (`Responder::performMenuAction`) once the
// menu has hidden. A touch anywhere else hides it too, and goes on to what it touched. Standing over
// the window's screens, it covers them for a screen reader and the keys (`View::coversWhatLiesBeneath`):
// Tab goes round its items, and Escape closes it alone. A view that wants a menu (a collection
// view's cell, a text field's edit menu) sets itself as the target and shows it. Main thread only.
class MenuController : public QObject {
    Q_OBJECT
public:
    static MenuController& sharedMenuController();

    const std::vector<MenuItem>& menuItems() const { return menuItems_; }
    void setMenuItems(std::vector<MenuItem> items);

    // The rectangle, in the view's own coordinates, the menu points at; the view is where the items
    // are asked and sent. Moves a visible menu.
    void setTargetRect(const QRectF& rect, View* view);
    View* targetView() const { return targetView_; }
    const QRectF& targetRect() const { return targetRect_; }

    bool isMenuVisible() const { return menuView_ != nullptr; }
    // Showing asks the target which items apply; with none, or without a target in a window, nothing
    // shows.
    void setMenuVisible(bool visible, bool animated = false);

    // The callout while it shows, and the items it shows.
    View* menuView() const { return menuView_; }
    QStringList visibleActions() const { return visibleActions_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuController() = default;
    void show(bool animated);
    void hide(bool animated);
    void choose(const QString& action);
    void place();

    std::vector<MenuItem> menuItems_;
    QPointer<View> targetView_;
    QRectF targetRect_;
    QPointer<View> menuView_;
    QStringList visibleActions_;
};

}  // namespace tovrin::ui
