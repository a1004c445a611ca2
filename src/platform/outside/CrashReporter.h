#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

namespace tovrin::outside {

// One kit the crash reporter's loader starts.
class Kit {
public:
    virtual ~Kit() = default;
    virtual QString kitName() const = 0;
    virtual void start() = 0;
    bool isStarted() const { return started_; }

protected:
    bool started_ = false;
};

// The ads library's kit.
class AdsKit : public Kit {
public:
    QString kitName() const override { return QStringLiteral("Ads"); }
    void start() override;
};

// The crash reporter itself. Reports stay on the machine: nothing is installed that sends them.
class CrashReporterKit : public Kit {
public:
    QString kitName() const override { return QStringLiteral("CrashReporter"); }
    void start() override;
};

// The crash reporter's kit loader: starts the given kits, in order, once each.
class KitLoader {
public:
    virtual ~KitLoader() = default;
    virtual void startWithKits(const std::vector<std::shared_ptr<Kit>>& kits) = 0;
};

class LocalKitLoader : public KitLoader {
public:
    void startWithKits(const std::vector<std::shared_ptr<Kit>>& kits) override;
};

// The crash reporter's analytics kit: custom events with attributes.
class AnalyticsKit {
public:
    virtual ~AnalyticsKit() = default;
    virtual void logCustomEvent(const QString& name, const QJsonObject& attributes) = 0;
};

// Sends nothing: a debug line with the event's name.
class LocalAnalyticsKit : public AnalyticsKit {
public:
    void logCustomEvent(const QString& name, const QJsonObject& attributes) override;
};

}  // namespace tovrin::outside
