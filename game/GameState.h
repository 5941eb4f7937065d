#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tapspire {

class FormSurface;
class TickSource;

// The rules of play and their state. Every operation runs to completion on the caller's thread
// and reaches the screen only through the FormSurface.
//
// What a player is told about a move follows from the writes to Label3 (feedback) and Label1
// (prompt) and from the result message; a window may announce moves from their order, which each
// operation keeps as listed here (other labels may be written in between):
//   Form_Load                   Label1 = idle title; Label3 untouched
//   mnuStart_Click              Label3 = "", then Label1 = first prompt
//   Enter that is not the last  Label3 = that entry's feedback, then Label1 = next prompt
//   the last Enter              Label3 = that entry's feedback, then the result message,
//                               then Label1 = idle title
//   other keys, Timer1_Timer    neither Label1 nor Label3
// So since the previous Label1 write or result message, a prompt comes after exactly one Label3
// write, the feedback it is heard with (empty at Start), and the idle title after none.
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
    // Poses the next prompt ("shutudai": setting the question).
    void shutudai();
    // Returns true when that Enter finished the game.
    bool judge();
    // Ends the game with the result message ("shuryo": the finish).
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
