#include "fakeplatform.h"

namespace quorvane::test {

FakePlatform::FakePlatform()
    : platform_{*this, *this, screenSaver, awake, *this, *this, *this, *this, *this, *this} {}

PowerState FakePlatform::read() {
    ++powerReads;
    return powerState;
}

void FakePlatform::show(const QString& text, const QString& title, MessageIcon icon) {
    messages.append({text, title, icon});
}

} // namespace quorvane::test
