#include "shell/RecommendationStart.h"

#ifndef STORYBOOK_REC_SERVER
#define STORYBOOK_REC_SERVER "http://127.0.0.1:8765"
#endif

// The request data travels in the body; the address ends with the "?".
const char* recommendationEndpoint() { return STORYBOOK_REC_SERVER "/api/app/resourcelist_ng.json?"; }

void startRecommendationFetch() {
    // The fetcher lands with the recommended-app tile; it will be set up here
    // with recommendationEndpoint(), request data (340, "summer", 1, 5, -1) and
    // display order 1, then asked to fetch.
}
