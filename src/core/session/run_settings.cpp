/*
 * Reads on/off settings through settingOn, which holds the rule for them.
 */
#include "session/run_settings.h"

#include "config/settings_schema.h"

namespace izpit {

bool RunSettings::on(cfg::Index index) const {
    return settingOn(Cfg_Values, index);
}

} // namespace izpit
