#pragma once

#include <sched.h>
#include <sys/prctl.h>

#include <csignal>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"
#include "platform/system/SystemLocationManager.h"
#include "sandbox/SandboxOptions.h"
#include "support/Checks.h"
#include "support/RunUntil.h"

namespace tovrin::bench {

// The processors TOVRIN_BENCH_SANDBOX_CPUS names ("4,5", "4-5"); none when it is unset or names none,
// and the sandbox then shares the bench's own.
inline cpu_set_t sandboxProcessors() {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    for (const QString& part :
         qEnvironmentVariable("TOVRIN_BENCH_SANDBOX_CPUS").split(',', Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split('-');
        bool firstOK = false;
        bool lastOK = false;
        const int first = range.value(0).toInt(&firstOK);
        const int last = range.size() == 2 ? range[1].toInt(&lastOK) : (lastOK = firstOK, first);
        if (!firstOK || !lastOK || range.size() > 2)
            qFatal("TOVRIN_BENCH_SANDBOX_CPUS: not a list of processors");
        for (int cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &processors);
    }
    return processors;
}

// The sandbox program (`TOVRIN_SANDBOX_EXECUTABLE`) in a process of its own on the processors
// TOVRIN_BENCH_SANDBOX_CPUS names, started with `arguments` and ended with this object (it stops its
// chat server on the way out), and the client's information dictionary pointed at it.
class SandboxProgram {
public:
    explicit SandboxProgram(const QStringList& arguments) {
        const QString path = folder_.filePath("client.json");
        const cpu_set_t processors = sandboxProcessors();
        // A bench that stops at once (`fail`) takes its sandbox with it.
        process_.setChildProcessModifier([processors] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (CPU_COUNT(&processors) > 0) sched_setaffinity(0, sizeof processors, &processors);
        });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TOVRIN_SANDBOX_EXECUTABLE), QStringList(arguments) << "--info" << path);
        QByteArray said;
        runUntil(
            [&] {
                said += process_.readAllStandardOutput();
                return said.contains("is ready") || process_.state() == QProcess::NotRunning;
            },
            180000);
        require(said.contains("is ready"), QStringLiteral("the sandbox program did not start"));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        client_ = JSON::parse(file.readAll())->toObject().toVariantMap();
    }
    ~SandboxProgram() {
        running_.end();
        process_.terminate();
        process_.waitForFinished(60000);
    }

    QUrl webURL() const { return QUrl(client_.value(QStringLiteral("TovrinHostURL")).toString()); }

    // The main bundle's information with the sandbox's hosts, the location allowed and fixed at the
    // world's default position.
    QVariantMap clientInfo() const {
        QVariantMap info = Bundle::main()->infoDictionary();
        for (auto it = client_.begin(); it != client_.end(); ++it) info.insert(it.key(), it.value());
        const Coordinate here = sandbox::SandboxOptions().defaultPosition;
        info.insert(SystemLocationManager::AuthorizationInfoKey, 4);
        info.insert(SystemLocationManager::FixedLocationInfoKey,
                    QVariantMap{{"latitude", here.latitude}, {"longitude", here.longitude}});
        return info;
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    QVariantMap client_;
    // The bench's waits stop at once when the sandbox is gone under them.
    Watch running_{[this]() -> std::optional<QString> {
        if (process_.state() != QProcess::NotRunning) return std::nullopt;
        return QStringLiteral("the sandbox program ended (status %1)").arg(process_.exitCode());
    }};
};

}  // namespace tovrin::bench
