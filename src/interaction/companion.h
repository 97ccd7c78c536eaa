#pragma once
// What the player's hands ask of the prison levels' companion: follow the player, or stay.
// The enemies' folder implements it (CompanionAI), so the interaction code reaches him
// without naming the AI's class.
namespace nl {

class Companion {
public:
    static constexpr const char* kRequiredName = "CompanionAI";  ///< for "<path> has no CompanionAI"
    /// Follows the player (true) or stays where he is (false).
    virtual void setFollowing(bool on) = 0;

protected:
    ~Companion() = default;
};

}  // namespace nl
