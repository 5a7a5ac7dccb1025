#pragma once
// The real platform with its message boxes.

#include "platform/system_platform.h"

namespace izpit {

class DesktopPlatform : public SystemPlatform {
  public:
    MessageAnswer messageBox(const MessageRequest& request) override;
};

} // namespace izpit
