#pragma once

#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "Settings/Screens/PasswordViewController.h"
#include "Settings/Screens/SettingsViewControllerServices.h"
#include "Settings/Screens/UpdateEmailViewController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

class AuthStorage;
class BlockedUserManager;
class DeferredBlockExecutor;
class DeleteProfileService;
class Error;
class Injector;
class LocalPreferences;
class NotificationCenter;
class ProfileService;
class ProfileUpdateQueue;
class StatusMessageQueue;
class UserSession;

namespace ui {
class BarButtonItem;
}  // namespace ui

// The member's account page: the e-mail address and the changes of e-mail and password, whether
// the own distance shows to others, the unit system, the help centre and the three bundled pages,
// unblocking everyone, deleting the profile, signing out and the version. A static table: each row
// is one cell made with the view, and a selection is told by which cell it is.
class SettingsViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public UpdateEmailViewControllerDelegate,
                               public PasswordViewControllerDelegate {
public:
    static constexpr double ConfirmationDelay = 0.5;

    SettingsViewController();
    ~SettingsViewController() override;

    // By the container, before the view loads.
    void setupWithUserSession(SettingsViewControllerServices services);

    // The pushed screens and the user defaults come from it at the moment of use.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    const std::shared_ptr<UserSession>& userSession() const { return userSession_; }
    const std::shared_ptr<ProfileService>& profileService() const { return profileService_; }
    const std::shared_ptr<BlockedUserManager>& blockedUserManager() const { return blockedUserManager_; }
    const std::shared_ptr<StatusMessageQueue>& statusMessageQueue() const { return statusMessageQueue_; }
    const std::shared_ptr<LocalPreferences>& localPreferences() const { return localPreferences_; }
    const std::shared_ptr<AuthStorage>& authStorage() const { return authStorage_; }
    const std::shared_ptr<DeferredBlockExecutor>& deferredBlockExecutor() const {
        return deferredBlockExecutor_;
    }
    const std::shared_ptr<DeleteProfileService>& deleteProfileService() const {
        return deleteProfileService_;
    }
    const std::shared_ptr<NotificationCenter>& notificationCenter() const { return notificationCenter_; }

    // The outlets, made with the view.
    ui::TableView* tableView() const { return tableView_; }
    ui::TableViewCell* showDistanceCell() const { return showDistanceCell_; }
    ui::Switch* showDistanceSwitch() const { return showDistanceSwitch_; }
    ui::TableViewCell* unitSystemCell() const { return unitSystemCell_; }
    ui::Label* unitSystemLabel() const { return unitSystemLabel_; }
    ui::TableViewCell* changeEmailCell() const { return changeEmailCell_; }
    ui::Label* emailTextLabel() const { return emailTextLabel_; }
    ui::TableViewCell* changePasswordCell() const { return changePasswordCell_; }
    ui::TableViewCell* supportCell() const { return supportCell_; }
    ui::TableViewCell* profileGuidelinesCell() const { return profileGuidelinesCell_; }
    ui::TableViewCell* termsOfServiceCell() const { return termsOfServiceCell_; }
    ui::TableViewCell* privacyPolicyCell() const { return privacyPolicyCell_; }
    ui::TableViewCell* unblockAllCell() const { return unblockAllCell_; }
    ui::TableViewCell* deleteProfileCell() const { return deleteProfileCell_; }
    ui::TableViewCell* logoutCell() const { return logoutCell_; }
    ui::Button* logoutButton() const { return logoutButton_; }
    ui::TableViewCell* versionCell() const { return versionCell_; }
    ui::Label* versionLabel() const { return versionLabel_; }
    // The right bar button in the hidden debug mode; none otherwise.
    const std::shared_ptr<ui::BarButtonItem>& debugButton() const { return debugButton_; }

    // The help centre's start page, on the host of "TovrinHelpCenterURL".
    QUrl helpCenterURL() const;
    // "Imperial (U.S.)" for every stored value but 1 ("Metric"), as the unit converters read it.
    static QString textForUnitSystem(quint64 unitSystem);

    void showDistanceTapped(ui::Switch& sender);
    void logoutTapped(ui::Button& sender);
    void debugTapped(ui::BarButtonItem& sender);
    void unitSystemCellTapped();
    void unblockAllCellTapped();
    void deleteProfileTapped();
    void displayLocalWebPageNamed(const QString& name, const QString& title);
    void displayURL(const QUrl& url, const QString& title);

    // UpdateEmailViewControllerDelegate, PasswordViewControllerDelegate: the change screen is
    // popped and the change confirmed half a second later.
    void updateEmailViewControllerDidChangeEmail(UpdateEmailViewController& controller,
                                                 quint64 session) override;
    void passwordViewControllerDidChangePassword(PasswordViewController& controller,
                                                 quint64 session) override;

    // TableViewDataSource, TableViewDelegate
    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& tableView,
                                             const ui::IndexPath& indexPath) override;
    QString titleForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    struct Section {
        QString title;
        std::vector<ui::TableViewCell*> cells;
    };

    void setUpDebugUIIfNeeded();
    void setupVersionLabel();
    void updateAccessibilityForDistanceCell();
    void updateUnitSystemCell();
    void fetchShowDistanceSetting();
    void distanceChangeFailed(bool previousState, const QString& failureText);
    void confirmAfterPop(const QString& confirmation, quint64 session);
    void unblockAllUsers();
    void deleteProfile();
    static void signOutDeletedMember(const std::shared_ptr<UserSession>& session, quint64 generation);
    void presentSheet(const std::shared_ptr<ui::ViewController>& sheet);

    std::shared_ptr<UserSession> userSession_;
    std::shared_ptr<ProfileService> profileService_;
    std::shared_ptr<ProfileUpdateQueue> profileUpdateQueue_;
    std::shared_ptr<BlockedUserManager> blockedUserManager_;
    std::shared_ptr<StatusMessageQueue> statusMessageQueue_;
    std::shared_ptr<LocalPreferences> localPreferences_;
    std::shared_ptr<AuthStorage> authStorage_;
    std::shared_ptr<DeferredBlockExecutor> deferredBlockExecutor_;
    std::shared_ptr<DeleteProfileService> deleteProfileService_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    Injector* injector_ = nullptr;

    QPointer<ui::TableView> tableView_;
    std::vector<Section> sections_;
    QPointer<ui::TableViewCell> showDistanceCell_;
    QPointer<ui::Switch> showDistanceSwitch_;
    QPointer<ui::TableViewCell> unitSystemCell_;
    QPointer<ui::Label> unitSystemLabel_;
    QPointer<ui::TableViewCell> changeEmailCell_;
    QPointer<ui::Label> emailTextLabel_;
    QPointer<ui::TableViewCell> changePasswordCell_;
    QPointer<ui::TableViewCell> supportCell_;
    QPointer<ui::TableViewCell> profileGuidelinesCell_;
    QPointer<ui::TableViewCell> termsOfServiceCell_;
    QPointer<ui::TableViewCell> privacyPolicyCell_;
    QPointer<ui::TableViewCell> unblockAllCell_;
    QPointer<ui::TableViewCell> deleteProfileCell_;
    QPointer<ui::TableViewCell> logoutCell_;
    QPointer<ui::Button> logoutButton_;
    QPointer<ui::TableViewCell> versionCell_;
    QPointer<ui::Label> versionLabel_;
    std::shared_ptr<ui::BarButtonItem> debugButton_;
    // Set once the member flipped the switch: the view load's answer no longer decides it.
    bool showDistanceChosen_ = false;
};

}  // namespace tovrin
