// Plays a sound file, or has the window beep.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "core/Notices.h"
#include "outbox/OutBox.h"
#include "platform/Process.h"

namespace ql {

class ActionSound final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Sound, "Play a sound", "ActionSound"};
    static constexpr int64_t kPlayFile = 0xFFFFFF;
    static constexpr Choice kSounds[] = {{0, "System beep"}, {kPlayFile, "Sound file"}};

    ActionSound() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        // A flood of alerts is one sound after the other, not thousands at once.
        const Duration now = Clock::Monotonic();
        if (now < m_quietUntil) return;
        m_quietUntil = now + 1s;
        if (*sound != kPlayFile) return alert.Services().notices.Post(notice::Beep{});
        alert.Services().outbox.AddCall("the sound player", [wave = *file] {
            StartProgram({"aplay", {"-q", "--", wave}, {}});
        });
    }

    NumberField sound{*this, {.column = "SysSound", .label = "Sound", .choices = kSounds}};
    TextField file{*this,
                   {.column = "SoundFile",
                    .label = "Wave file",
                    .type = FieldType::File,
                    .required = true,
                    .when = {&sound, kPlayFile}}};

private:
    Duration m_quietUntil{};
};

}  // namespace ql
