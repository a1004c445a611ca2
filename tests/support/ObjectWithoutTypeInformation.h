#pragma once

class QObject;

namespace tovrin::test {

// An object of a class whose library keeps no type information for it, as the web engine's are: the
// sanitizer's check of dynamic types cannot follow it.
QObject* makeObjectWithoutTypeInformation(QObject* parent = nullptr);

}  // namespace tovrin::test
