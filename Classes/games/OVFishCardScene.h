#pragma once
// The sea flip-card game of the snipe story: the card table played with sea
// animals on the sea floor. Each animal hides a character; a found pair gathers
// on one card before its word flies to the board. Every deal dresses the
// animals in the next kind: clams, crabs, starfish, fish, octopuses.
#include <array>
#include <string>

#include "engine/scene/Scene.h"
#include "games/OVCardTable.h"

class OVFishCardScene : public OVCardTable {
  public:
    static constexpr int kWordCount = 5;
    static constexpr int kUndealtTag = 600;
    static constexpr int kAnimalTag = kCardTag;  // a dealt animal has 700 + its word's tag
    static constexpr int kKinds = 5;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVFishCardScene> create();
    OVFishCardScene();
    bool init();

    // The face picture of an animal kind (0 clam … 4 octopus).
    static std::string facePictureOf(int kind);
    // The kind the animals on the table wear.
    int currentKind() const { return (dealCount + kKinds - 1) % kKinds; }

    // ---- deals
    void selectLevelChu();
    void selectLevelzhong();
    void selectLevelgao();
    void selectLevel_color() { selectLevel(); }
    void initPoint() { initPaiPoint(); }
    void initAnimalPoint();
    void wordArrInit() { initWord(); }

    // ---- cards
    void piaoExchange(eng::Sprite* animal) override;
    void piaoWrongAction(eng::Sprite* animal);
    void afterWrongAnimalAction(eng::Sprite* animal);
    void piaoFlyTo(eng::Sprite* word);

    // ---- the lion
    void answerRight() override;
    void answerWrong() override;
    void waitAction();
    void exchangeAction();
    void playWrongEffc();

    int dealCount = 0;
    std::array<eng::Vec2, kSlots> animalSlots;
    eng::Vec2 gatherPoint;

  protected:
    eng::Ref<eng::Action> dealMotion(float delay, eng::Vec2 to) override;
    eng::Vec2 cardPlace(size_t slot) const override { return animalSlots[slot]; }
    void onDealStart(int level) override;
    // The table cleared, dresses the animals in the next kind.
    void dressCards() override { selectColor(); }
    void selectColor();
    void turnBack(eng::Sprite* animal) override { piaoWrongAction(animal); }
    void onPairMatched() override;
    void sendPairAway(eng::Sprite* word, bool) override { piaoFlyTo(word); }
    void mascotIdle() override { exchangeAction(); }

  private:
    // Starts an animal's rest animation; `randomPace` draws the octopus's pace.
    void rest(eng::Sprite* animal, bool randomPace);
};
