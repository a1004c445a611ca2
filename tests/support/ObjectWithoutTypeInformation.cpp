/*
 * Creates an instance of a QObject subclass that exists only in this file, owned by the given
 * parent.
 */
#include "support/ObjectWithoutTypeInformation.h"

#include <QObject>

namespace tovrin::test {
namespace {

class Foreign : public QObject {
public:
    using QObject::QObject;
    ~Foreign() override;
};

Foreign::~Foreign() = default;

}  // namespace

QObject* makeObjectWithoutTypeInformation(QObject* parent) {
    return new Foreign(parent);
}

}  // namespace tovrin::test
