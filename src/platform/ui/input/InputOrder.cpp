#include "platform/ui/input/InputOrder.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiapplicationadaptor_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtGui/qpa/qwindowsysteminterface_p.h>
#include <QCoreApplication>
#include <QPointer>
#include <deque>
#include <memory>

namespace tovrin::ui {
namespace {

using WindowSystem = QWindowSystemInterfacePrivate;
using HeldKeys = QQueue<QPair<QPointer<QObject>, QKeyEvent*>>;

// The bridge keeps the keys it holds in a queue of its own, which it does not show: its place is
// named through the explicit instantiation below, which may name a private member.
HeldKeys QSpiApplicationAdaptor::*heldKeysMember();
template <HeldKeys QSpiApplicationAdaptor::*Keys>
struct HeldKeysOf {
    friend HeldKeys QSpiApplicationAdaptor::*heldKeysMember() { return Keys; }
};
template struct HeldKeysOf<&QSpiApplicationAdaptor::keyEvents>;

// The bridge's class is not exported, so the sanitizer's check of dynamic types, which would name
// it, cannot run here.
__attribute__((no_sanitize("vptr"))) qsizetype keysHeldBy(QObject* holder) {
    return (reinterpret_cast<QSpiApplicationAdaptor*>(holder)->*heldKeysMember()).size();
}

// The part of the platform's accessibility bridge that holds keys, once the bridge has made it.
QObject* findKeyHolder() {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    auto* bridge = dynamic_cast<QObject*>(platform ? platform->accessibility() : nullptr);
    if (!bridge) return nullptr;
    for (QObject* part : bridge->findChildren<QObject*>()) {
        if (qstrcmp(part->metaObject()->className(), "QSpiApplicationAdaptor") == 0) return part;
    }
    return nullptr;
}

template <typename Event>
std::unique_ptr<WindowSystem::WindowSystemEvent> copiedInput(const WindowSystem::WindowSystemEvent& event) {
    return std::make_unique<Event>(static_cast<const Event&>(event));
}

// What the member does, in the order it must be read. A kind not copied here is read at once.
std::unique_ptr<WindowSystem::WindowSystemEvent> copyOfInput(const WindowSystem::WindowSystemEvent& event) {
    switch (event.type) {
        case WindowSystem::Mouse:
            return copiedInput<WindowSystem::MouseEvent>(event);
        case WindowSystem::Wheel:
            return copiedInput<WindowSystem::WheelEvent>(event);
        case WindowSystem::Key:
            return copiedInput<WindowSystem::KeyEvent>(event);
        case WindowSystem::Touch:
            return copiedInput<WindowSystem::TouchEvent>(event);
        case WindowSystem::Enter:
            return copiedInput<WindowSystem::EnterEvent>(event);
        case WindowSystem::Leave:
            return copiedInput<WindowSystem::LeaveEvent>(event);
        default:
            return nullptr;
    }
}

}  // namespace

class InputOrder::Keeper : public QObject, public QWindowSystemEventHandler {
public:
    Keeper() : previous_(WindowSystem::eventHandler) {
        WindowSystem::installWindowSystemEventHandler(this);
        qApp->installEventFilter(this);
    }

    ~Keeper() override {
        WindowSystem::removeWindowSystemEventhandler(this);
        if (previous_) WindowSystem::installWindowSystemEventHandler(previous_);
    }

    bool holdsInput() { return !waiting_.empty() || heldKeys() > 0; }
    bool keepsInputWaiting() const { return !waiting_.empty(); }

    bool sendEvent(WindowSystem::WindowSystemEvent* event) override {
        if (waiting_.empty() && heldKeys() == 0) return read(event);
        std::unique_ptr<WindowSystem::WindowSystemEvent> copy = copyOfInput(*event);
        if (!copy) return read(event);
        waiting_.push_back({std::move(copy), taken_});
        if (mayGo(waiting_.front())) lookAgain();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The bridge's answers from the registry come as calls queued to it: each hands keys on.
        if (event->type() == QEvent::MetaCall && !waiting_.empty() && keyHolder_ && watched == keyHolder_)
            lookAgain();
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() == lookType()) {
            looking_ = false;
            // The keys it handed on are posted already: what follows them is read in a later turn.
            if (!waiting_.empty() && mayGo(waiting_.front())) post(releasing_, releaseType());
            return true;
        }
        if (event->type() == releaseType()) {
            releasing_ = false;
            releaseWhatMayGo();
            return true;
        }
        return QObject::event(event);
    }

private:
    struct Waiting {
        std::unique_ptr<WindowSystem::WindowSystemEvent> event;
        // How many keys the bridge must have taken and handed on, of all it ever took, first.
        quint64 after = 0;
    };

    static QEvent::Type lookType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    static QEvent::Type releaseType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    qsizetype heldKeys() {
        if (!keyHolder_) keyHolder_ = findKeyHolder();
        return keyHolder_ ? keysHeldBy(keyHolder_) : 0;
    }

    // Qt reads it now; a key the bridge takes for the registry's answer is counted.
    bool read(WindowSystem::WindowSystemEvent* event) {
        const qsizetype before = heldKeys();
        const bool handled =
            previous_ ? previous_->sendEvent(event) : QWindowSystemEventHandler::sendEvent(event);
        const qsizetype after = heldKeys();
        if (after > before) taken_ += quint64(after - before);
        return handled;
    }

    // The keys that were held when it came have all been handed on, or kept by the screen reader.
    bool mayGo(const Waiting& waiting) {
        const qsizetype held = heldKeys();
        return held == 0 || taken_ - quint64(held) >= waiting.after;
    }

    void lookAgain() { post(looking_, lookType()); }

    void post(bool& posted, QEvent::Type type) {
        if (posted) return;
        posted = true;
        QCoreApplication::postEvent(this, new QEvent(type));
    }

    void releaseWhatMayGo() {
        while (!waiting_.empty() && mayGo(waiting_.front())) {
            const std::unique_ptr<WindowSystem::WindowSystemEvent> event = std::move(waiting_.front().event);
            waiting_.pop_front();
            const quint64 takenBefore = taken_;
            read(event.get());
            // A key the bridge took now is ahead of everything still waiting.
            if (taken_ != takenBefore) {
                for (Waiting& waiting : waiting_) waiting.after = std::max(waiting.after, taken_);
            }
        }
    }

    QWindowSystemEventHandler* const previous_;
    QPointer<QObject> keyHolder_;
    std::deque<Waiting> waiting_;
    // The keys the bridge took since the start.
    quint64 taken_ = 0;
    bool looking_ = false;
    bool releasing_ = false;
};

namespace {

// The application's one keeper; it goes with the application.
QPointer<QObject>& installedKeeper() {
    static QPointer<QObject> keeper;
    return keeper;
}

}  // namespace

void InputOrder::install() {
    if (installedKeeper()) return;
    auto* keeper = new Keeper();
    keeper->setParent(qApp);
    installedKeeper() = keeper;
}

bool InputOrder::holdsInput() {
    QObject* keeper = installedKeeper();
    return keeper && static_cast<Keeper*>(keeper)->holdsInput();
}

bool InputOrder::keepsInputWaiting() {
    QObject* keeper = installedKeeper();
    return keeper && static_cast<Keeper*>(keeper)->keepsInputWaiting();
}

}  // namespace tovrin::ui
