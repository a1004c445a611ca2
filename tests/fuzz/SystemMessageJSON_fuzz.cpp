// libFuzzer target for the service's notices: each entry of "systemMessages" read by its mapper. An
// entry always gives a record, whose members are texts as sent or absent.
#include <cstdint>

#include "FuzzCheck.h"
#include "HostileJSON.h"
#include "SystemMessages/SystemMessageJSONMapper.h"

namespace {

using namespace tovrin;

const fuzz::JSONVocabulary vocabulary{
    {"systemMessages", "messageId", "type", "message", "mediaHash"},
    {"ProfileImageAvailable", "ProfileImageCropped", "ProfileImageRejected", "ProfileDetailsModerated"}};

void checkMember(const std::optional<QString>& read, const QJsonValue& sent) {
    TOVRIN_FUZZ_CHECK(read.has_value() == sent.isString());
    if (read) TOVRIN_FUZZ_CHECK(*read == sent.toString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto answer = fuzz::HostileJSON::valueFromInput(data, size, vocabulary);
    if (!answer) return 0;
    const SystemMessageJSONMapper mapper;
    for (const QJsonObject& entry : fuzz::HostileJSON::objectsOf(*answer, QStringLiteral("systemMessages"))) {
        const SystemMessage message = mapper.systemMessageWithJSONDictionary(entry);
        checkMember(message.messageID(), entry.value(QStringLiteral("messageId")));
        checkMember(message.type(), entry.value(QStringLiteral("type")));
        checkMember(message.message(), entry.value(QStringLiteral("message")));
        checkMember(message.mediaHash(), entry.value(QStringLiteral("mediaHash")));
    }
    return 0;
}
