#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tapspire {

class FormSurface;
class TickSource;

// The rules of play and their state. Every operation runs to completion on the caller's thread
// and reaches the screen only through the FormSurface.
class GameState {
public:
    GameState(FormSurface& surface, const TickSource& ticks);

    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    void Form_Load();
    void mnuStart_Click();
    // Letters a-z are turned into capitals in the caller's variable.
    void Form_KeyPress(std::uint16_t& KeyAscii);
    void Timer1_Timer();

    const std::vector<std::string>& wordList() const { return wordList_; }
    const std::string& typedText() const { return typedText_; }
    std::int32_t startTick() const { return startTick_; }
    int questionNo() const { return questionNo_; }
    std::int32_t totalScore() const { return totalScore_; }
    const std::string& gameMode() const { return gameMode_; }

private:
    void shutudai();
    // Returns true when that Enter finished the game.
    bool judge();
    void shuryo();

    FormSurface& surface_;
    const TickSource& ticks_;

    std::vector<std::string> wordList_;
    std::string typedText_;
    std::int32_t startTick_ = 0;
    int questionNo_ = 0;
    std::int32_t totalScore_ = 0;
    std::string gameMode_;
};

} // namespace tapspire
