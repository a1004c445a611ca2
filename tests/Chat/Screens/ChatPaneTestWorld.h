#pragma once

#include <memory>
#include <optional>

#include "Chat/Screens/ChatScreenTestWorld.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"

namespace tovrin::test {

// A plain screen with a pane of the input bar as its child, laid out along its bottom edge as the
// bar lays out its expanded area: the window's width (or the one given) and the pane's height.
class PaneHostViewController : public ui::ViewController {
public:
    void embed(const std::shared_ptr<ui::ViewController>& pane, double height,
               std::optional<double> width = std::nullopt) {
        pane_ = pane;
        height_ = height;
        width_ = width;
        addChildViewController(pane);
        view()->addSubview(pane->view());
        pane->didMoveToParentViewController(this);
        view()->setNeedsLayout();
    }

protected:
    void loadView() override {
        auto* root = new ui::View();
        root->setBackgroundColor(QColor(20, 20, 22));
        setView(root);
    }
    void viewWillLayoutSubviews() override {
        if (!pane_) return;
        const QRectF area = view()->bounds();
        pane_->view()->setFrame(
            QRectF(area.left(), area.bottom() - height_, width_.value_or(area.width()), height_));
    }

private:
    std::shared_ptr<ui::ViewController> pane_;
    double height_ = 0;
    std::optional<double> width_;
};

// The chat screens' world (a signed-in member's container over the loopback service) with a pane
// from the container embedded at the bottom of a screen in the window.
class ChatPaneTestWorld : public ChatScreenTestWorld {
public:
    static constexpr double PaneHeight = 225;

    template <class Pane>
    std::shared_ptr<Pane> pane() {
        return world.injector.get<Pane>();
    }
    // The pane shown, laid out, once it has appeared.
    void show(const std::shared_ptr<ui::ViewController>& pane, double height = PaneHeight,
              std::optional<double> width = std::nullopt) {
        host = std::make_shared<PaneHostViewController>();
        navigation->setNavigationBarHidden(true, false);
        navigation->setViewControllers({host}, false);
        settle();
        host->embed(pane, height, width);
        settle();
    }

    std::shared_ptr<PaneHostViewController> host;
};

}  // namespace tovrin::test
