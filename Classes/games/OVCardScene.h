#pragma once
// The card memory game of the monkey story, on the card table: cards lie face
// down and the child turns two at a time. Two cards of the same character spin
// off their faces and fly to the word boards; two different ones turn back. The
// lion talks, cheers and shakes its head at the bottom right.
#include "engine/scene/Scene.h"
#include "games/OVCardTable.h"

class OVCardScene : public OVCardTable {
  public:
    static constexpr int kWordCount = 8;
    static constexpr int kBackTag = kCardTag;  // a dealt back has 700 + its word's tag
    static constexpr int kMascotTag = 999;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVCardScene> create();
    OVCardScene();
    bool init();

    // ---- deals
    void lowLevel();
    void middleLevel();
    void highLevel();
    void initPaiSprite();

    // ---- cards
    void piaoExchange(eng::Sprite* card) override;
    void selectRight(eng::Sprite* word);
    void selectRight1(eng::Sprite* word);
    void selectWrong(eng::Sprite* card);
    void openAllTouch() override;

    // ---- the lion
    void answerRight() override;
    void answerWrong() override;
    void playWrongEffc();
    void sayAction();
    void waitAction();

    // A turned pair may be judged; cleared while its animations run.
    bool canJudge = true;

  protected:
    eng::Ref<eng::Action> dealMotion(float delay, eng::Vec2 to) override;
    bool mayTurn() const override { return canPickSecond && canJudge; }
    void judge() override;
    void turnBack(eng::Sprite* card) override { selectWrong(card); }
    void sendPairAway(eng::Sprite* word, bool firstOfPair) override;
    void mascotIdle() override { waitAction(); }

  private:
    void spinAway(eng::Sprite* word);
};
