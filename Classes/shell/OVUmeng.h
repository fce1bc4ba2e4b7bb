#pragma once
// Analytics events, forwarded by the Java side to the analytics service.
#include <string>

enum UMengEventType {
    UMengEvent = 0,          // a one-off event (a click)
    UMengBeginPageView = 1,  // a page view begins
    UMengEndPageView = 2,    // a page view ends
};

// Calls the activity's "sendMSG_UmengAnalytics" "(Ljava/lang/String;I)V"; silent
// when the method is missing.
void sendUmengMsg(const std::string& id, UMengEventType kind);

class OVUmeng {
  public:
    static void event(const char* id) { sendUmengMsg(id ? id : "", UMengEvent); }
    static void beginLogPageView(const char* id) { sendUmengMsg(id ? id : "", UMengBeginPageView); }
    static void endLogPageView(const char* id) { sendUmengMsg(id ? id : "", UMengEndPageView); }
};
