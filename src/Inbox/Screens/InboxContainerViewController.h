#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "Categories/UI/ViewController+NavigationBarHidden.h"
#include "Inbox/Screens/InboxContainerViewControllerServices.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"

namespace tovrin {

class InboxTableViewController;

// The Inbox tab's screen: it holds the inbox list, which it embeds when its view loads and sets up
// then with what it was given. The account navigation bar stays hidden while it shows; it offers the
// bottom bar no accessory.
class InboxContainerViewController : public ui::ViewController, public NavigationBarHiddenPreference {
public:
    // The embedding of the list, as the layout names it.
    static inline const QString InboxTableViewControllerSegue =
        QStringLiteral("InboxTableViewControllerSegue");
    using DeferredInboxInitialization = std::function<void(InboxTableViewController&)>;

    InboxContainerViewController() = default;

    // Keeps, for the list's set-up, the inbox and the ten others; must come before the view loads.
    void setupWithInbox(InboxContainerViewControllerServices services);
    const DeferredInboxInitialization& deferredInboxInitialization() const {
        return deferredInboxInitialization_;
    }

    // The embedding sets the list up; any other segue changes nothing.
    void prepareForSegue(const QString& identifier, const std::shared_ptr<ui::ViewController>& destination);

    // The embedded list; none before the view loads.
    std::shared_ptr<InboxTableViewController> inboxTableViewController() const;

    bool tovrin_prefersNavigationBarHidden() const override { return true; }
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    DeferredInboxInitialization deferredInboxInitialization_;
    QPointer<ui::View> statusBarHelper_;
};

}  // namespace tovrin
