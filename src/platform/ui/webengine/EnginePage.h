#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace tovrin::ui {

// Pages load from http, https and the application's resources (qrc:) only: in the view's loads and
// in a page's main-frame navigations.
inline bool isAllowedWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("qrc");
}

// The engine's side of a web view, made by the web-engine plugin (`plugin/`), which the program
// opens with the first page. Only Qt and standard types cross between the two, so the plugin links
// none of our code and holds no second copy of its statics.
class EnginePage {
public:
    struct Request {
        QUrl url;
        bool post = false;
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::optional<QByteArray> body;
    };

    virtual ~EnginePage() = default;

    // The page's widget, a child of the parent it was made with, which owns it.
    virtual QWidget* widget() = 0;
    virtual void load(const Request& request) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QUrl url() const = 0;
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// What the plugin's one exported function answers.
struct EnginePlugin {
    // Besides the system's authorities the page trusts only the ones in `extraTrustedCAFile` (PEM;
    // empty for none). `loadFinished` is told of every finished load, successful or not.
    EnginePage* (*makePage)(QWidget* parent, const QString& extraTrustedCAFile,
                            std::function<void(bool ok)> loadFinished);
    // Whether the engine has started in this process.
    bool (*engineStarted)();
    // Starts the engine, which holds the main thread for a while; the first page would otherwise.
    void (*startEngine)();
    // Makes the window of `view` anew as an OpenGL one, as a page's widget would in it; the engine
    // need not have started.
    void (*makeWindowOpenGL)(QWidget* view);
};

using EnginePluginEntry = const EnginePlugin* (*)();
inline constexpr char EnginePluginEntryName[] = "tovrinEnginePlugin";

}  // namespace tovrin::ui
