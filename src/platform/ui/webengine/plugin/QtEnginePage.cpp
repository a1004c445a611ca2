// The web-engine plugin: the only code that links Qt WebEngine. The program opens it with the first
// web page (EngineWebView), so a start without pages maps none of the engine's libraries.
#include <QCoreApplication>
#include <QQuickWidget>
#include <QSslCertificate>
#include <QSslError>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

// A profile without a storage name is off the record. It lives as long as the application.
QWebEngineProfile* profile() {
    QWebEngineProfile*& profile = sharedProfile();
    if (!profile) profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

QList<QSslCertificate> authoritiesFromFile(const QString& path) {
    if (path.isEmpty()) return {};
    QList<QSslCertificate> authorities = QSslCertificate::fromPath(path, QSsl::Pem);
    if (authorities.isEmpty())
        qWarning("No certificate authority could be read from %s", qUtf8Printable(path));
    return authorities;
}

class QtEnginePage : public QWebEngineView, public EnginePage {
public:
    QtEnginePage(QWidget* parent, const QString& extraTrustedCAFile, std::function<void(bool)> loadFinished)
        : QWebEngineView(parent) {
        auto* page = new Page(profile(), authoritiesFromFile(extraTrustedCAFile), this);
        setPage(page);
        // A phone shows no scroll bar beside its pages.
        page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        connect(page, &QWebEnginePage::loadFinished, this, std::move(loadFinished));
    }

    QWidget* widget() override { return this; }

    void load(const Request& request) override {
        QWebEngineHttpRequest result(request.url);
        if (request.post) result.setMethod(QWebEngineHttpRequest::Post);
        for (const auto& [name, value] : request.headers) result.setHeader(name, value);
        if (request.body) result.setPostData(*request.body);
        QWebEngineView::load(result);
    }

    void goBack() override { page()->triggerAction(QWebEnginePage::Back); }
    void goForward() override { page()->triggerAction(QWebEnginePage::Forward); }
    void reload() override { page()->triggerAction(QWebEnginePage::Reload); }
    bool canGoBack() const override { return page()->history()->canGoBack(); }
    bool canGoForward() const override { return page()->history()->canGoForward(); }
    QUrl url() const override { return page()->url(); }

    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
        page()->runJavaScript(script, std::move(done));
    }
};

// A page's widget draws through Qt Quick, which makes the window it joins anew as an OpenGL one; a
// Qt Quick widget of no content does the same and goes again.
void makeWindowOpenGL(QWidget* view) {
    QQuickWidget stand;
    stand.setParent(view);
}

const EnginePlugin plugin{
    [](QWidget* parent, const QString& extraTrustedCAFile, std::function<void(bool)> loadFinished)
        -> EnginePage* { return new QtEnginePage(parent, extraTrustedCAFile, std::move(loadFinished)); },
    [] { return sharedProfile() != nullptr; },
    [] { profile(); },
    makeWindowOpenGL,
};

}  // namespace

}  // namespace tovrin::ui

extern "C" __attribute__((visibility("default"))) const tovrin::ui::EnginePlugin* tovrinEnginePlugin() {
    return &tovrin::ui::plugin;
}
