/*
 * Records every alert. Camera choice callbacks wait, oldest first, until a test answers them
 * through answer, which returns false when none is open. Notices are also passed at once to the
 * optional hook.
 */
#include "camera/scripted_alerts.h"

namespace morvi {

void ScriptedAlerts::chooseCamera(const CameraChoiceAlert& alert,
                                  std::function<void(CameraChoiceAnswer)> answered) {
    choices_.push_back(alert);
    open_.push_back(std::move(answered));
}

void ScriptedAlerts::notice(const NoticeAlert& alert) {
    notices_.push_back(alert);
    if (onNotice_)
        onNotice_(alert);
}

bool ScriptedAlerts::answer(CameraChoiceAnswer answer) {
    if (open_.empty())
        return false;
    // Moved out and popped before calling, so an answer that opens a new choice appends safely.
    auto answered = std::move(open_.front());
    open_.pop_front();
    answered(answer);
    return true;
}

void ScriptedAlerts::setOnNotice(std::function<void(const NoticeAlert&)> onNotice) {
    onNotice_ = std::move(onNotice);
}

}  // namespace morvi
