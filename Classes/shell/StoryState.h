#pragma once
// The current story, which the home menu sets when a book is centred and the
// screens read. The application object carries it (it derives from this), and
// everyone reaches it here without knowing the application: the shell builds
// the home menu, never the other way round.
class StoryState {
  public:
    // 1 fox and tiger, 2 three in the morning, 3 snipe and clam, 4 frog in the well;
    // anything else means none chosen yet and is read as 2. Never stored.
    int currentStory = 0;
    // currentStory as the screens read it (2 while no application runs).
    static int story();
    static void setStory(int n);

  protected:
    StoryState() = default;
    virtual ~StoryState() = default;
};
