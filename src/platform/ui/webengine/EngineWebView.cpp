#include "platform/ui/webengine/EngineWebView.h"

#include <unistd.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/PluginLibrary.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/input/InputOrder.h"
#include "platform/ui/webengine/EnginePage.h"

// Qt's own (qopenglcontext_p.h, which Debian does not install): what QGuiApplication calls at
// launch for Qt::AA_ShareOpenGLContexts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace tovrin::ui {

namespace {

// About a second of frames.
constexpr int MostFramesBeforeTheEngine = 60;

// The engine composites through the global OpenGL share context, which Qt makes at launch for
// Qt::AA_ShareOpenGLContexts and which maps a GL renderer into every start. It is made with the
// first page instead, as Qt would (kept even when it cannot be created: the engine reads its
// format), before the engine's libraries load, since they look for it when they are opened. This
// asks for it, on the main thread; `makeShareContext` makes it.
void shareOpenGLContexts() {
    // Qt warns that the attribute comes after the application object; it is read when contexts are
    // made, which is from now on.
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& where, const QString& text) {
            if (!text.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts")) && previous)
                previous(type, where, text);
        });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
    // Before the platform integration goes with the application object.
    qAddPostRoutine([] {
        delete QOpenGLContext::globalShareContext();
        qt_gl_set_global_share_context(nullptr);
    });
}

// Made on the calling thread; the context belongs to the main thread.
void makeShareContext(QThread* mainThread) {
    auto* context = new QOpenGLContext();
    context->create();
    context->moveToThread(mainThread);
    qt_gl_set_global_share_context(context);
}

// The plugin, once open; main thread only.
const EnginePlugin* openPlugin = nullptr;

const EnginePlugin& plugin() {
    TVR_ASSERT(openPlugin != nullptr, "The web engine's plugin is opened first");
    return *openPlugin;
}

// Opens the plugin once, on the shared pool's threads: the GL renderer, which the process's first
// context maps (Qt's look at whether contexts can be made off the main thread makes one), and the
// engine's libraries take a second or more to map, while the main thread keeps the page screen's
// indicator turning and serves the member's input.
// `opened` runs on the main thread once the plugin is open (at once when it already is), unless
// `receiver` has gone by then.
void whenPluginOpen(QObject* receiver, std::function<void()> opened) {
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    if (openPlugin) {
        opened();
        return;
    }
    waiting.emplace_back(receiver, std::move(opened));
    if (waiting.size() > 1) return;
    // One Qt made at launch, asked for then, serves.
    const bool shared = QOpenGLContext::globalShareContext() != nullptr;
    if (!shared) shareOpenGLContexts();
    QThread* const mainThread = QThread::currentThread();
    const auto open = [] {
        const auto entry = reinterpret_cast<EnginePluginEntry>(
            openPluginEntry(QStringLiteral(TOVRIN_WEBENGINE_PLUGIN),
                            QStringLiteral(TOVRIN_WEBENGINE_PLUGIN_NAME), EnginePluginEntryName));
        MainQueue::async([plugin = entry()] {
            openPlugin = plugin;
            for (auto& [receiver, then] : std::exchange(waiting, {})) {
                if (receiver) then();
            }
        });
    };
    QThreadPool::globalInstance()->start([shared, mainThread, open] {
        if (shared) {
            open();
            return;
        }
        if (QOpenGLContext::supportsThreadedOpenGL()) {
            makeShareContext(mainThread);
            open();
            return;
        }
        // A platform whose contexts belong to the main thread.
        MainQueue::async([mainThread, open] {
            makeShareContext(mainThread);
            QThreadPool::globalInstance()->start(open);
        });
    });
}

// The window made anew is another window to the window system, which gives it no focus: keys
// still reach it, but Qt then takes no window as active and no control as focused (Tab rings a
// button that Space and Return never reach). It takes back the focus the window had.
void makeWindowAnew(QWidget* view) {
    QWidget* top = view->window();
    const bool active = top->isActiveWindow();
    plugin().makeWindowOpenGL(view);
    if (active) top->activateWindow();
}

EnginePage::Request engineRequest(const net::URLRequest& request) {
    EnginePage::Request result;
    result.url = request.URL();
    result.post = request.HTTPMethod().compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        result.headers.append({name.toLatin1(), value.toLatin1()});
    }
    result.body = request.HTTPBody();
    return result;
}

}  // namespace

void prepareWebEngineProcess() {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--disable-gpu")) {
            flags = flags.isEmpty() ? QByteArray("--disable-gpu") : flags + " --disable-gpu";
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        }
    }
    // The engine builds the tree of a page for assistive technology only when asked to on Linux; it
    // still does so only while one listens, so a page is read like the rest of the window.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // The engine's sandbox cannot run as root; a normal user keeps it.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// Keys the window system addressed to a native window that was made anew go to the new one: Qt
// drops an event for a native window it no longer has. Only keys can be on their way there: a
// pointer aims at the picture over the window. Its events come in order, so the last of them came
// before the new window showed.
class KeysFollowTheWindow : public QAbstractNativeEventFilter {
public:
    KeysFollowTheWindow(WId old, WId now) : old_(xcb_window_t(old)), now_(xcb_window_t(now)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeysFollowTheWindow() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    KeysFollowTheWindow(const KeysFollowTheWindow&) = delete;
    KeysFollowTheWindow& operator=(const KeysFollowTheWindow&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const auto kind = event->response_type & ~0x80;
        if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) {
            auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (key->event == old_) key->event = now_;
        }
        return false;
    }

private:
    const xcb_window_t old_;
    const xcb_window_t now_;
};

// Making a window anew as an OpenGL one shows it black until it is drawn again, and what was aimed
// at the window as it went is lost. Meanwhile a picture of the window, in a window of its own above
// it, stands in for it: on the display, and for the member's input, which it hands to the window.
class WindowCover : public QObject {
public:
    // Only a window that the engine's view would make anew needs one.
    static bool isNeeded(const QWidget* top) {
        const QWindow* handle = top->windowHandle();
        return handle && handle->surfaceType() != QSurface::OpenGLSurface;
    }

    explicit WindowCover(QWidget* top) : top_(top), picture_(new QLabel()) {
        picture_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
        picture_->setAttribute(Qt::WA_ShowWithoutActivating);
        picture_->setAttribute(Qt::WA_QuitOnClose, false);
        picture_->setPixmap(top->grab());
        picture_->setGeometry(QRect(top->mapToGlobal(QPoint()), top->size()));
        picture_->show();
        if (QWindow* handle = picture_->windowHandle()) handle->installEventFilter(this);
    }

    // The picture is on the display.
    bool isShown() {
        const QWindow* handle = picture_->windowHandle();
        if (!handle || !handle->isExposed()) return false;
        picture_->repaint();
        return true;
    }

    // Makes the window beneath anew, the keys on their way to it following it.
    void makeWindowAnew(const std::function<void()>& remake) {
        const QWindow* before = top_ ? top_->windowHandle() : nullptr;
        const WId old = before ? before->winId() : 0;
        remake();
        const QWindow* after = top_ ? top_->windowHandle() : nullptr;
        if (old && after && after->winId() != old)
            keysFollow_ = std::make_unique<KeysFollowTheWindow>(old, after->winId());
    }

    // Once the window beneath, made anew, has been drawn, the picture goes from the display. What
    // reached it before, and the keys addressed to the old window, are still handed on while this
    // object lasts.
    bool uncoverOnceDrawn() {
        const QWindow* handle = top_ ? top_->windowHandle() : nullptr;
        if (top_ && (!handle || !handle->isExposed())) return false;
        if (top_) top_->repaint();
        picture_->hide();
        return true;
    }

protected:
    // The picture lies exactly over the window: an event keeps its place.
    bool eventFilter(QObject*, QEvent* event) override {
        if (!event->isInputEvent() || event->type() == QEvent::ShortcutOverride) return false;
        if (QWindow* window = top_ ? top_->windowHandle() : nullptr) {
            const std::unique_ptr<QEvent> handed(event->clone());
            QCoreApplication::sendEvent(window, handed.get());
        }
        return true;
    }

private:
    QPointer<QWidget> top_;
    std::unique_ptr<QLabel> picture_;
    std::unique_ptr<KeysFollowTheWindow> keysFollow_;
};

struct EngineWebView::Private {
    QString extraTrustedCAFile;
    std::unique_ptr<WindowCover> cover;
    // Made at the first load, so that a view never shown with a page costs no engine.
    EnginePage* page = nullptr;
    // The first load, until the engine starts.
    std::optional<EnginePage::Request> pending;
    // The engine's start is under way.
    bool starting = false;
    // Looks each frame whether the next step of the start can be taken.
    QTimer startTimer;
};

EngineWebView::EngineWebView(QString extraTrustedCAFile, QWidget* parent)
    : WebView(parent), d_(std::make_unique<Private>()) {
    d_->extraTrustedCAFile = std::move(extraTrustedCAFile);
    d_->startTimer.setInterval(16);
}

// The page goes while this view is whole: its last load may still report.
EngineWebView::~EngineWebView() {
    if (d_->page) delete d_->page->widget();
}

bool EngineWebView::engineStarted() {
    return openPlugin && openPlugin->engineStarted();
}

bool EngineWebView::engineLoaded() {
    return openPlugin != nullptr;
}

void EngineWebView::loadRequest(const net::URLRequest& request) {
    if (!isAllowedWebScheme(request.URL())) {
        qWarning("The web view does not load %s", qUtf8Printable(request.URL().scheme()));
        QPointer<EngineWebView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->tellDidFailLoad();
        });
        return;
    }
    if (!d_->page) {
        d_->pending = engineRequest(request);
        startEngineWhenSeen();
        return;
    }
    d_->page->load(engineRequest(request));
}

// Starting the engine takes seconds. The screen that shows the page is first brought on screen
// whole (its indicator turning); then the engine's libraries are opened on another thread; then,
// under a picture of itself, the window is made anew as an OpenGL one; then the engine starts; then
// the page is made. Each step on the main thread holds it for a while, so each waits until the view
// rests in a shown window again, or at the latest about a second: the member's input in between is
// served (a back tap that takes the screen away ends the start with the view), and the indicator
// turns.
void EngineWebView::startEngineWhenSeen() {
    if (d_->starting) return;
    d_->starting = true;
    whenResting([this] { whenPluginOpen(this, [this] { whenResting([this] { makeWindowOpenGL(); }); }); });
}

void EngineWebView::whenResting(std::function<void()> step) {
    afterFrames(
        [this] {
            // The widget's own top level: a view shown alone is in no phone window.
            const QWindow* handle = QWidget::window()->windowHandle();
            return isVisible() && handle && handle->isExposed() && ViewAnimation::runningCount() == 0;
        },
        std::move(step));
}

// Looks each frame whether `ready` holds, and takes the step once it does or about a second has
// passed: an animation that never ends elsewhere in the window, or a window the platform never
// reports exposed, does not keep a page from loading.
void EngineWebView::afterFrames(std::function<bool()> ready, std::function<void()> step) {
    d_->startTimer.disconnect();
    QObject::connect(&d_->startTimer, &QTimer::timeout, this,
                     [this, ticks = 0, ready = std::move(ready), step = std::move(step)]() mutable {
                         if (!ready() && ++ticks < MostFramesBeforeTheEngine) return;
                         d_->startTimer.stop();
                         d_->startTimer.disconnect();
                         step();
                     });
    d_->startTimer.start();
}

// Takes the step once no input is on its way to the windows, however long that takes: a key the
// accessibility bridge holds for the registry's answer, or input waiting behind one, goes to the
// window it was aimed at, and would be lost with a window made anew or a cover gone.
void EngineWebView::whenInputServed(std::function<void()> step) {
    afterFrames([] { return !InputOrder::holdsInput(); },
                [this, step = std::move(step)]() mutable {
                    if (InputOrder::holdsInput()) return whenInputServed(std::move(step));
                    step();
                });
}

// The engine's first view in a window makes that window anew: it is done ahead of the engine's
// start, under the cover, so that the start then holds the main thread while input waits for the
// window made anew. Input aimed at the window before the picture was on the display is served
// first: the window is made anew a frame after, at the earliest, and the cover goes once the
// input aimed at it has been handed on.
void EngineWebView::makeWindowOpenGL() {
    QWidget* top = QWidget::window();
    if (!WindowCover::isNeeded(top)) {
        startEngine();
        return;
    }
    d_->cover = std::make_unique<WindowCover>(top);
    afterFrames([this] { return d_->cover->isShown(); },
                [this] {
                    whenInputServed([this] {
                        d_->cover->makeWindowAnew([this] { makeWindowAnew(this); });
                        afterFrames(
                            [this] { return d_->cover->uncoverOnceDrawn(); },
                            [this] { whenResting([this] { whenInputServed([this] { startEngine(); }); }); });
                    });
                });
}

void EngineWebView::startEngine() {
    d_->cover.reset();
    if (d_->page || !d_->pending) return;
    if (plugin().engineStarted()) {
        makePage();
        return;
    }
    plugin().startEngine();
    whenResting([this] { makePage(); });
}

void EngineWebView::makePage() {
    if (d_->page || !d_->pending) return;
    QPointer<EngineWebView> self(this);
    d_->page = plugin().makePage(this, d_->extraTrustedCAFile, [self](bool ok) {
        if (!self) return;
        if (ok) {
            self->tellDidFinishLoad();
        } else {
            self->tellDidFailLoad();
        }
    });
    addSubview(d_->page->widget());
    // The keyboard's focus given to the view goes into the page: Tab into its first field.
    setFocusProxy(d_->page->widget());
    setNeedsLayout();
    layoutIfNeeded();
    d_->page->load(*std::exchange(d_->pending, std::nullopt));
}

void EngineWebView::goBack() {
    if (d_->page) d_->page->goBack();
}

void EngineWebView::goForward() {
    if (d_->page) d_->page->goForward();
}

void EngineWebView::reload() {
    if (d_->page) d_->page->reload();
}

bool EngineWebView::canGoBack() const {
    return d_->page && d_->page->canGoBack();
}

bool EngineWebView::canGoForward() const {
    return d_->page && d_->page->canGoForward();
}

QUrl EngineWebView::currentURL() const {
    return d_->page ? d_->page->url() : QUrl();
}

Promise<QVariant> EngineWebView::evaluateJavaScript(const QString& script) {
    if (!d_->page) return Promise<QVariant>::resolved(QVariant());
    auto [promise, resolver] = Promise<QVariant>::pending();
    d_->page->runJavaScript(script, [resolver](const QVariant& value) { resolver.fulfill(value); });
    return promise;
}

void EngineWebView::layoutSubviews() {
    // Qt WebEngine lays a page out to the widget's width; the widget fills the view.
    if (d_->page) d_->page->widget()->setGeometry(QRect(QPoint(), bounds().size().toSize()));
}

}  // namespace tovrin::ui
