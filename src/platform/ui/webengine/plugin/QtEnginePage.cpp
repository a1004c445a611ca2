// The web-engine plugin: the only code that links Qt WebEngine. The program opens it with the first
// web page (EngineWebView), so a start without pages maps none of the engine's libraries.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <utility>

#include "platform/ui/webengine/EnginePage.h"

namespace tovrin::ui {

namespace {

// Whether the presented chain leads to one of the authorities for the host. The chain is verified
// again with the authority put in place of any root the server sent: the only error allowed is that
// this root is not among the system's.
bool chainLeadsToAuthority(const QList<QSslCertificate>& presented, const QString& host,
                           const QList<QSslCertificate>& authorities) {
    QList<QSslCertificate> intermediates;
    for (const QSslCertificate& certificate : presented) {
        if (intermediates.isEmpty() || (!certificate.isSelfSigned() && !authorities.contains(certificate))) {
            intermediates.append(certificate);
        }
    }
    if (intermediates.isEmpty()) return false;
    for (const QSslCertificate& authority : authorities) {
        const QList<QSslError> errors = QSslCertificate::verify(intermediates + QList{authority}, host);
        const bool onlyUntrustedRoot = std::all_of(errors.begin(), errors.end(), [&](const QSslError& error) {
            return error.error() == QSslError::SelfSignedCertificateInChain &&
                   error.certificate() == authority;
        });
        if (onlyUntrustedRoot) return true;
    }
    return false;
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, QList<QSslCertificate> authorities, QObject* parent)
        : QWebEnginePage(profile, parent), authorities_(std::move(authorities)) {
        connect(this, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
            const bool trusted =
                error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                chainLeadsToAuthority(error.certificateChain(), error.url().host(), authorities_);
            if (trusted) {
                error.acceptCertificate();
            } else {
                error.rejectCertificate();
            }
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return !isMainFrame || isAllowedWebScheme(url);
    }

private:
    QList<QSslCertificate> authorities_;
};

QWebEngineProfile*& sharedProfile() {
    static QWebEngineProfile* profile = nullptr;
    return profile;
}

void endEngine();

// The application's quit begins by closing every window, and a window embedded in another refuses
// to close, which cancels the quit: the pages end as the quit begins.
class EndEngineAtQuit : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) endEngine();
        return false;
    }
};

// A profile without a storage name is off the record. It lives until the application quits.
QWebEngineProfile* profile() {
    QWebEngineProfile*& profile = sharedProfile();
    if (!profile) {
        QCoreApplication* application = QCoreApplication::instance();
        profile = new QWebEngineProfile(application);
        static auto* const atQuit = [application] {
            auto* filter = new EndEngineAtQuit(application);
            application->installEventFilter(filter);
            // A quit that leaves the loop without the event.
            QObject::connect(application, &QCoreApplication::aboutToQuit, filter, endEngine);
            return filter;
        }();
        Q_UNUSED(atQuit);
    }
    return profile;
}

QList<QSslCertificate> authoritiesFromFile(const QString& path) {
    if (path.isEmpty()) return {};
    QList<QSslCertificate> authorities = QSslCertificate::fromPath(path, QSsl::Pem);
    if (authorities.isEmpty())
        qWarning("No certificate authority could be read from %s", qUtf8Printable(path));
    return authorities;
}

// The engine draws through OpenGL. Made a child of the application's window, its view would turn
// that window into an OpenGL one, which the window system makes anew: black until the engine has
// drawn. The view is a window of its own instead, made once it holds its drawing surface, inside a
// native child window of this widget that shows once the page has drawn; until then the widget
// shows what lies beneath it.
class QtEnginePage : public QWidget, public EnginePage {
public:
    QtEnginePage(QWidget* parent, const QString& extraTrustedCAFile, std::function<void(bool)> loadFinished)
        : QWidget(parent), view_(new QWebEngineView(this)), loadFinished_(std::move(loadFinished)) {
        // A window of the page, not of the application: a window with a parent of the dialog kind,
        // which the application neither waits for nor keeps open when it quits.
        view_->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        view_->setAttribute(Qt::WA_QuitOnClose, false);
        auto* page = new Page(profile(), authoritiesFromFile(extraTrustedCAFile), view_);
        view_->setPage(page);
        // A phone shows no scroll bar beside its pages.
        page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            reveal();
            if (loadFinished_) loadFinished_(ok);
        });
        livePages().append(this);
    }

    ~QtEnginePage() override {
        livePages().removeOne(this);
        end();
    }

    // The view's window goes before the container that embeds it, and both before the windows they
    // sit in: the container would delete the view's window from under it, and a window deleted with
    // the phone's would leave the view holding a freed one.
    void end() {
        delete view_.data();
        delete container_.data();
    }

    static QList<QtEnginePage*>& livePages() {
        static QList<QtEnginePage*> pages;
        return pages;
    }

    QWidget* widget() override { return this; }

    void load(const Request& request) override {
        if (!view_) return;
        QWebEngineHttpRequest result(request.url);
        if (request.post) result.setMethod(QWebEngineHttpRequest::Post);
        for (const auto& [name, value] : request.headers) result.setHeader(name, value);
        if (request.body) result.setPostData(*request.body);
        view_->load(result);
        embed();
    }

    void goBack() override {
        if (view_) view_->page()->triggerAction(QWebEnginePage::Back);
    }
    void goForward() override {
        if (view_) view_->page()->triggerAction(QWebEnginePage::Forward);
    }
    void reload() override {
        if (view_) view_->page()->triggerAction(QWebEnginePage::Reload);
    }
    bool canGoBack() const override { return view_ && view_->page()->history()->canGoBack(); }
    bool canGoForward() const override { return view_ && view_->page()->history()->canGoForward(); }
    QUrl url() const override { return view_ ? view_->page()->url() : QUrl(); }

    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
        if (view_) {
            view_->page()->runJavaScript(script, std::move(done));
        } else {
            done(QVariant());
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit();
    }

private:
    // After the first load has given the view its drawing surface, so that its window is made as an
    // OpenGL one at once.
    void embed() {
        if (container_) return;
        view_->winId();
        container_ = QWidget::createWindowContainer(view_->windowHandle(), this);
        container_->hide();
        fit();
        view_->show();
    }

    // The container sizes the view's window; the view itself follows at once, so that a page is laid
    // out to the width it shows at.
    void fit() {
        if (view_) view_->resize(size());
        if (container_) container_->setGeometry(rect());
    }

    // A frame after the page has drawn, the view shows it.
    void reveal() {
        if (!container_ || container_->isVisible()) return;
        QPointer<QtEnginePage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->container_) self->container_->show();
        });
    }

    QPointer<QWebEngineView> view_;
    QPointer<QWidget> container_;
    std::function<void(bool)> loadFinished_;

    friend class PageAccessible;
};

// At the application's quit, before any window goes: every page's view, then the profile they share.
void endEngine() {
    for (QtEnginePage* page : QtEnginePage::livePages()) page->end();
    delete std::exchange(sharedProfile(), nullptr);
}

// The view is a window of its own; a screen reader still reads the page where it shows, inside this
// widget, once it shows.
class PageAccessible : public QAccessibleWidget {
public:
    explicit PageAccessible(QtEnginePage* page) : QAccessibleWidget(page, QAccessible::Client), page_(page) {}

    int childCount() const override { return shown() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && shown() ? QAccessible::queryAccessibleInterface(page_->view_.data()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return shown() && child && child->object() == page_->view_.data() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* view = child(0);
        return view && view->rect().contains(x, y) ? view : nullptr;
    }

private:
    bool shown() const { return page_ && page_->container_ && page_->container_->isVisible(); }

    QPointer<QtEnginePage> page_;
};

QAccessibleInterface* pageAccessible(const QString&, QObject* object) {
    auto* page = dynamic_cast<QtEnginePage*>(object);
    return page ? new PageAccessible(page) : nullptr;
}

const EnginePlugin plugin{
    [](QWidget* parent, const QString& extraTrustedCAFile,
       std::function<void(bool)> loadFinished) -> EnginePage* {
        static const bool readable = [] {
            QAccessible::installFactory(pageAccessible);
            return true;
        }();
        Q_UNUSED(readable);
        return new QtEnginePage(parent, extraTrustedCAFile, std::move(loadFinished));
    },
    [] { return sharedProfile() != nullptr; },
};

}  // namespace

}  // namespace tovrin::ui

extern "C" __attribute__((visibility("default"))) const tovrin::ui::EnginePlugin* tovrinEnginePlugin() {
    return &tovrin::ui::plugin;
}
