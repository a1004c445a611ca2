#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/TableView.h"

namespace tovrin {

class Injector;
class ReportSheetBar;
class UserReporting;

namespace ui {
class Button;
}

// A list step of the report sheet: a bar with the close button (and a back button when the step
// has one) over a list of reasons. Each time it has appeared the sheet grows to the list height;
// a chosen row stays highlighted until the step shows again (back from the next step).
class ReportReasonsTableViewController : public ui::ViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
public:
    static constexpr double RowHeight = 52;

    ReportReasonsTableViewController(QString title, QStringList reasons, bool hasBackButton);
    ~ReportReasonsTableViewController() override;

    std::shared_ptr<UserReporting> userReporter() const { return userReporter_.lock(); }
    const std::weak_ptr<UserReporting>& weakUserReporter() const { return userReporter_; }
    void setUserReporter(std::weak_ptr<UserReporting> userReporter) {
        userReporter_ = std::move(userReporter);
    }
    Injector* injector() const { return injector_; }
    void setInjector(Injector* injector) { injector_ = injector; }

    const QStringList& reasons() const { return reasons_; }
    ui::TableView* tableView() const { return tableView_; }
    ui::Button* closeButton() const;
    // Null on a step without one.
    ui::Button* backButton() const;

    void closeButtonTapped();
    void backButtonTapped();
    // Escape goes back one step, as the step's own back button does; on a step without one it goes
    // on to the sheet, which closes.
    bool accessibilityPerformEscape() override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& tableView,
                                             const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // What choosing the row does.
    virtual void didSelectReasonAtIndex(int row) = 0;
    // Whether the row leads to a further step (it shows a chevron) rather than sending at once.
    virtual bool reasonLeadsToAnotherStep(int row) const { return true; }
    // A new comment step that sends the code, pushed.
    void pushCommentStepWithManagedFieldID(quint64 managedFieldID);

private:
    QString title_;
    QStringList reasons_;
    bool hasBackButton_;
    std::weak_ptr<UserReporting> userReporter_;
    Injector* injector_ = nullptr;
    QPointer<ReportSheetBar> bar_;
    QPointer<ui::TableView> tableView_;
};

}  // namespace tovrin
