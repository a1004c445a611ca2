#include "platform/foundation/Error.h"

#include <cstdio>
#include <cstdlib>

// GCC names AddressSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TOVRIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(TOVRIN_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

namespace tovrin {

Error::Error(QString domain, qint64 code, QVariantMap userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

QString Error::description() const {
    QString text = QStringLiteral("%1 error %2").arg(domain_).arg(code_);
    const QString detail = userInfo_.value(ErrorDescriptionKey).toString();
    if (!detail.isEmpty()) text += QStringLiteral(": ") + detail;
    return text;
}

void fatalError(const char* file, int line, const QString& message) {
    std::fprintf(stderr, "Fatal error at %s:%d: %s\n", file, line, qUtf8Printable(message));
#if defined(TOVRIN_ADDRESS_SANITIZER)
    // Under the sanitizers a fatal error in a test says where it came from.
    __sanitizer_print_stack_trace();
#endif
    std::fflush(stderr);
    std::abort();
}

}  // namespace tovrin
