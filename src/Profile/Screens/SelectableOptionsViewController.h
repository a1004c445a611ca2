#pragma once

#include <QPointer>
#include <memory>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/scrolling/TableView.h"

namespace tovrin {

class SelectableOptions;

inline const QString SelectableOptionsViewControllerCellIdentifier = QStringLiteral("OptionCell");

// A list on which the member ticks any number of options of one attribute. It changes the caller's
// selection model in place, so there is no result: the caller reads the model when it shows again.
// There is no cancel.
class SelectableOptionsViewController : public ui::ViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
public:
    explicit SelectableOptionsViewController(std::shared_ptr<SelectableOptions> selectableOptions);
    ~SelectableOptionsViewController() override;

    const std::shared_ptr<SelectableOptions>& selectableOptions() const { return selectableOptions_; }
    ui::TableView* tableView() const { return tableView_; }

    void popSelf();

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& tableView,
                                             const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<SelectableOptions> selectableOptions_;
    QPointer<ui::TableView> tableView_;
};

}  // namespace tovrin
