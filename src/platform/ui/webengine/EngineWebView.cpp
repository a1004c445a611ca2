#include "platform/ui/webengine/EngineWebView.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/PluginLibrary.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/webengine/EnginePage.h"

// Qt's own (qopenglcontext_p.h, which Debian does not install): what QGuiApplication calls at
// launch for Qt::AA_ShareOpenGLContexts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace tovrin::ui {

namespace {

// About a second of frames: an animation that never ends elsewhere in the window, or a window the
// platform never reports exposed, does not keep a page from loading.
constexpr int MostFramesBeforeTheEngine = 60;

// The engine composites through the global OpenGL share context, which Qt makes at launch for
// Qt::AA_ShareOpenGLContexts and which maps a GL renderer into every start. It is made here instead,
// as Qt would (kept even when it cannot be created: the engine reads its format), before the
// engine's libraries load, since they look for it when they are opened.
void shareOpenGLContexts() {
    if (QOpenGLContext::globalShareContext()) return;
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
    auto* context = new QOpenGLContext();
    context->create();
    qt_gl_set_global_share_context(context);
    // Before the platform integration goes with the application object.
    qAddPostRoutine([] {
        delete QOpenGLContext::globalShareContext();
        qt_gl_set_global_share_context(nullptr);
    });
}

bool& pluginLoaded() {
    static bool loaded = false;
    return loaded;
}

const EnginePlugin& plugin() {
    static const EnginePlugin* const plugin = [] {
        shareOpenGLContexts();
        const auto entry = reinterpret_cast<EnginePluginEntry>(
            openPluginEntry(QStringLiteral(TOVRIN_WEBENGINE_PLUGIN),
                            QStringLiteral(TOVRIN_WEBENGINE_PLUGIN_NAME), EnginePluginEntryName));
        pluginLoaded() = true;
        return entry();
    }();
    return *plugin;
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

// The engine's first view in a window makes that window anew as an OpenGL one, which the display
// shows black until it is drawn again. Meanwhile a picture of the window, in a window of its own
// above it that takes no input, stands in for it.
class WindowCover {
public:
    // Only a window that the engine's view would make anew needs one.
    static bool isNeeded(const QWidget* top) {
        const QWindow* handle = top->windowHandle();
        return handle && handle->surfaceType() != QSurface::OpenGLSurface;
    }

    explicit WindowCover(QWidget* top) : top_(top), picture_(new QLabel()) {
        picture_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                                 Qt::X11BypassWindowManagerHint);
        picture_->setAttribute(Qt::WA_ShowWithoutActivating);
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture_->setAttribute(Qt::WA_QuitOnClose, false);
        picture_->setPixmap(top->grab());
        picture_->setGeometry(QRect(top->mapToGlobal(QPoint()), top->size()));
        picture_->show();
    }

    // The picture is on the display.
    bool isShown() {
        const QWindow* handle = picture_->windowHandle();
        if (!handle || !handle->isExposed()) return false;
        picture_->repaint();
        return true;
    }

    // The window beneath, made anew, has been drawn.
    bool isUncovered() {
        const QWindow* handle = top_ ? top_->windowHandle() : nullptr;
        if (top_ && (!handle || !handle->isExposed())) return false;
        if (top_) top_->repaint();
        return true;
    }

private:
    QPointer<QWidget> top_;
    std::unique_ptr<QLabel> picture_;
};

struct EngineWebView::Private {
    QString extraTrustedCAFile;
    std::unique_ptr<WindowCover> cover;
    // Made at the first load, so that a view never shown with a page costs no engine.
    EnginePage* page = nullptr;
    // The first load, until the engine starts.
    std::optional<EnginePage::Request> pending;
    // Looks each frame whether the view is on screen at rest; ticks counts the looks.
    QTimer startTimer;
    int ticks = 0;
};

EngineWebView::EngineWebView(QString extraTrustedCAFile, QWidget* parent)
    : WebView(parent), d_(std::make_unique<Private>()) {
    d_->extraTrustedCAFile = std::move(extraTrustedCAFile);
}

// The page goes while this view is whole: its last load may still report.
EngineWebView::~EngineWebView() {
    if (d_->page) delete d_->page->widget();
}

bool EngineWebView::engineStarted() {
    return pluginLoaded() && plugin().engineStarted();
}

bool EngineWebView::engineLoaded() {
    return pluginLoaded();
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

// Starting the engine holds the main thread for seconds. The screen that shows the page is first
// brought on screen whole (its indicator turning), and the engine starts once the view rests in a
// shown window, or at the latest about a second after the load was asked for.
void EngineWebView::startEngineWhenSeen() {
    if (d_->startTimer.isActive()) return;
    d_->ticks = 0;
    d_->startTimer.setInterval(16);
    QObject::connect(&d_->startTimer, &QTimer::timeout, this, [this] {
        // The widget's own top level: a view shown alone is in no phone window.
        QWidget* top = QWidget::window();
        if (d_->cover) {
            if (!d_->cover->isShown() && ++d_->ticks < MostFramesBeforeTheEngine) return;
        } else {
            const QWindow* handle = top->windowHandle();
            const bool resting =
                isVisible() && handle && handle->isExposed() && ViewAnimation::runningCount() == 0;
            if (!resting && ++d_->ticks < MostFramesBeforeTheEngine) return;
            // The frame that shows the screen reaches the display before the engine holds the thread.
            top->repaint();
            if (WindowCover::isNeeded(top) && ++d_->ticks < MostFramesBeforeTheEngine) {
                d_->cover = std::make_unique<WindowCover>(top);
                return;
            }
        }
        d_->startTimer.stop();
        d_->startTimer.disconnect();
        startEngine();
        if (d_->cover) uncoverWhenDrawn();
    });
    d_->startTimer.start();
}

void EngineWebView::uncoverWhenDrawn() {
    d_->ticks = 0;
    QObject::connect(&d_->startTimer, &QTimer::timeout, this, [this] {
        if (!d_->cover->isUncovered() && ++d_->ticks < MostFramesBeforeTheEngine) return;
        d_->startTimer.stop();
        d_->startTimer.disconnect();
        d_->cover.reset();
    });
    d_->startTimer.start();
}

void EngineWebView::startEngine() {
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
