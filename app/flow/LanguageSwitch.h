#pragma once
// The visitor's choice of language, for a button to call: SetLanguage("fr") makes the assets read
// in that language from now on and shows the current scene again in it, through the scene
// manager's fade when a manager is in charge. A name that is not a language tag is an error in
// the log and changes nothing; the language already in use changes nothing either.

#include "platform/scene/Component.h"

#include <string>

namespace refit {

class LanguageSwitch : public Component {
    REFIT_TYPE(LanguageSwitch, Component)

public:
    void SetLanguage(const std::string& language);
};

} // namespace refit
