#pragma once
// The program's application object, called by the host at start, when the app
// leaves the screen and when it returns. Exactly one exists at a time.
namespace eng {

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* shared();  // null when none exists

    // Once, after the host's loop starts; false ends the program.
    virtual bool launch() = 0;
    virtual void enteredBackground() {}
    virtual void willEnterForeground() {}
};

}  // namespace eng
