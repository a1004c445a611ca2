/*
 * Sends HTTP(S) requests through one Qt network access manager and settles a promise per request
 * from its reply's signals. dataTaskPromise makes a Task holding the resolver and defers the send
 * to FirstFrame::performAfter. Private::send then builds the QNetworkRequest, and Private::watch
 * attaches an idle timer, a certificate flag and the finished and destroyed handlers. Task::finish
 * fulfils any reply that carries an HTTP status and otherwise rejects with a code chosen by
 * URLErrorMapping. The session owns Private, while deferred requests hold it only weakly, so a
 * session destroyed before they start makes them reject as cancelled.
 */
#include "platform/net/URLSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <cmath>
#include <optional>

#include "platform/foundation/FirstFrame.h"
#include "platform/net/URLError.h"
#include "platform/net/URLErrorMapping.h"

namespace tovrin::net {

namespace {

// One request in flight. Captured by the reply's handlers only; the session may go first.
struct Task {
    Resolver<DataTaskResponse> resolver;
    std::shared_ptr<Reachability> reachability;
    // Set by the idle timer just before it aborts the reply, so finish can report a timeout rather
    // than a plain abort.
    bool timedOut = false;
    // Set from sslErrors when the list is not empty, so the failure can be reported as an
    // untrusted certificate.
    bool certificateRejected = false;

    // Any reply with an HTTP status whose error is not a transport failure fulfils, a 404 or 500
    // included, and its body is read whole here.
    void finish(QNetworkReply& reply) {
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply.error();
        if (status.isValid() && !URLErrorMapping::isTransportFailure(error)) {
            resolver.fulfill(DataTaskResponse{response(reply, status.toInt()), reply.readAll()});
            return;
        }
        // Otherwise the circumstances go to URLErrorMapping to choose the code; with no
        // reachability object the network counts as reachable.
        NetworkFailure failure;
        failure.error = error;
        failure.timedOut = timedOut;
        failure.certificateRejected = certificateRejected;
        failure.networkReachable = !reachability || reachability->isReachable();
        failure.secure = reply.url().scheme() == QLatin1String("https");
        resolver.reject(makeURLError(URLErrorMapping::codeForFailure(failure), reply.errorString()));
    }

    // Each header pair is appended in the reply's order, name and value read as Latin-1.
    static HTTPURLResponse response(const QNetworkReply& reply, int statusCode) {
        HTTPHeaderFields fields;
        for (const auto& [name, value] : reply.rawHeaderPairs()) {
            fields.append({QString::fromLatin1(name), QString::fromLatin1(value)});
        }
        return HTTPURLResponse(reply.url(), statusCode, fields);
    }
};

// Rounds up so a fraction never shortens the timeout; a negative value gives 0 and anything past
// INT_MAX is clamped. For example, 0.0015 s gives 2 ms and 15 s gives 15000 ms.
int milliseconds(double seconds) {
    const double value = std::ceil(std::max(0.0, seconds) * 1000.0);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

// Owned by the session; requests waiting for the first frame hold it weakly.
struct URLSession::Private {
    URLSessionConfiguration configuration;
    std::shared_ptr<Reachability> reachability;
    QNetworkAccessManager manager;
    // Made at the first https request: loading the TLS library is a noticeable part of a launch
    // that has not asked for anything secure yet.
    std::optional<QSslConfiguration> sslConfiguration;

    // Made once, then reused by every https request and by connectAhead.
    const QSslConfiguration& secureConfiguration() {
        if (!sslConfiguration) {
            sslConfiguration = QSslConfiguration::defaultConfiguration();
            trustAdditionalCertificates();
        }
        return *sslConfiguration;
    }

    void trustAdditionalCertificates() {
        if (configuration.additionalTrustedCAFile.isEmpty()) return;
        const QList<QSslCertificate> certificates =
            QSslCertificate::fromPath(configuration.additionalTrustedCAFile, QSsl::Pem);
        if (certificates.isEmpty()) {
            qWarning("No certificate authority could be read from %s",
                     qUtf8Printable(configuration.additionalTrustedCAFile));
            return;
        }
        // The extra authorities are added to the system's rather than replacing them; when the
        // file yields none, the default configuration stays as it is.
        sslConfiguration->setCaCertificates(QSslConfiguration::systemCaCertificates() + certificates);
    }

    QNetworkRequest networkRequest(const URLRequest& request) {
        QNetworkRequest networkRequest(request.URL());
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            networkRequest.setRawHeader(name.toLatin1(), value.toLatin1());
        }
        // Redirects and authentication are left to the caller, so a 3xx or 401 comes back as
        // received.
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::ManualRedirectPolicy);
        networkRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        if (request.URL().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
            networkRequest.setSslConfiguration(secureConfiguration());
        // PreferCache takes a cached answer whatever its age; the default policy leaves Qt's HTTP
        // freshness rules in force.
        if (configuration.requestCachePolicy == URLRequestCachePolicy::ReturnCacheDataElseLoad) {
            networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                        QNetworkRequest::PreferCache);
        }
        return networkRequest;
    }

    QNetworkReply* send(const URLRequest& request) {
        const QNetworkRequest networkRequest = this->networkRequest(request);
        const QByteArray method = request.HTTPMethod().toLatin1();
        // A request with a body always goes through sendCustomRequest with its own method.
        if (request.HTTPBody()) return manager.sendCustomRequest(networkRequest, method, *request.HTTPBody());
        // Only a plain GET is answered from or kept in the cache.
        if (method == "GET") return manager.get(networkRequest);
        return manager.sendCustomRequest(networkRequest, method);
    }

    // The idle timer is a child of the reply and goes with it. Each sign of progress restarts it,
    // so the interval bounds silence, not the whole request: with the default 60 seconds, a
    // download that keeps sending runs as long as it needs.
    void watch(QNetworkReply* reply, const std::shared_ptr<Task>& task) const {
        auto* idleTimer = new QTimer(reply);
        idleTimer->setSingleShot(true);
        idleTimer->setInterval(milliseconds(configuration.timeoutIntervalForRequest));
        // Aborting makes the reply finish with an error, and finish reads the timedOut flag set
        // just before.
        QObject::connect(idleTimer, &QTimer::timeout, reply, [reply, task] {
            task->timedOut = true;
            reply->abort();
        });
        const auto restart = [idleTimer] { idleTimer->start(); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, idleTimer, restart);
        QObject::connect(reply, &QNetworkReply::readyRead, idleTimer, restart);
        QObject::connect(reply, &QNetworkReply::uploadProgress, idleTimer, restart);
        QObject::connect(reply, &QNetworkReply::downloadProgress, idleTimer, restart);
        idleTimer->start();

        // Not ignored: the handshake then fails and the request ends as untrusted.
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [task](const QList<QSslError>& errors) {
            task->certificateRejected = !errors.isEmpty();
        });
        // deleteLater instead of delete, because this runs inside the reply's own signal.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, task] {
            task->finish(*reply);
            reply->deleteLater();
        });
        // A reply deleted unfinished (the session went away) cancels its request.
        QObject::connect(reply, &QObject::destroyed, [task] {
            task->resolver.reject(
                makeURLError(URLErrorCancelled, QStringLiteral("The session was invalidated")));
        });
    }
};

// The manager's own policy also refuses redirects, on top of each request's attribute. A cache is
// installed only when the configuration gives one, and it is told whether the policy is
// ReturnCacheDataElseLoad.
URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<Reachability> reachability)
    : d_(std::make_shared<Private>()) {
    d_->configuration = std::move(configuration);
    d_->reachability = std::move(reachability);
    d_->manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (d_->configuration.URLCache) {
        d_->manager.setCache(d_->configuration.URLCache->makeNetworkCache(
            d_->configuration.requestCachePolicy == URLRequestCachePolicy::ReturnCacheDataElseLoad));
    }
}

URLSession::~URLSession() = default;

const URLSessionConfiguration& URLSession::configuration() const {
    return d_->configuration;
}

// Nothing is opened without a host. An address without a port uses 443 for https and 80 otherwise,
// and https uses the same TLS configuration as the requests.
void URLSession::connectAhead(const QUrl& url) {
    if (url.host().isEmpty()) return;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        d_->manager.connectToHostEncrypted(url.host(), quint16(url.port(443)), d_->secureConfiguration());
    } else {
        d_->manager.connectToHost(url.host(), quint16(url.port(80)));
    }
}

// Must run on the main thread. The Task is shared between the deferred callback and the reply's
// handlers, and it keeps its own pointer to the reachability, so it can still report after the
// session is gone.
Promise<DataTaskResponse> URLSession::dataTaskPromise(const URLRequest& request) {
    TVR_ASSERT(MainQueue::isMainThread(), "The URL session is used on the main thread");
    auto [promise, resolver] = Promise<DataTaskResponse>::pending();
    auto task = std::make_shared<Task>(Task{resolver, d_->reachability});
    // A launch's requests start once its first frame is shown; a session gone meanwhile cancels them.
    FirstFrame::performAfter([weak = std::weak_ptr<Private>(d_), request, task] {
        const auto d = weak.lock();
        if (!d) {
            task->resolver.reject(
                makeURLError(URLErrorCancelled, QStringLiteral("The session was invalidated")));
            return;
        }
        // watch attaches its handlers right after send, before control returns to the event loop
        // that delivers the reply's signals.
        d->watch(d->send(request), task);
    });
    return promise;
}

}  // namespace tovrin::net
