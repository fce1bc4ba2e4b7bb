#include "shell/RecommendationStart.h"

#include <string>

#include "plugins/ads/PublicADS.h"

#ifndef STORYBOOK_REC_SERVER
#define STORYBOOK_REC_SERVER "http://127.0.0.1:8765"
#endif

// The request data travels in the body; the address ends with the "?".
const char* recommendationEndpoint() {
    return STORYBOOK_REC_SERVER "/api/app/resourcelist_ng.json?";
}

void startRecommendationFetch() {
    PublicADS* ads = PublicADS::sharedPublicADS();
    // A server given to the desktop program replaces the build's.
    const std::string& server = PublicADS::serverAddress();
    std::string endpoint =
        server.empty() ? recommendationEndpoint() : server + PublicADS::kEndpointPath;
    ads->setAdsUrl(endpoint.c_str());
    ads->setRequestData(340, "summer", 1, 5, -1);
    ads->setDisplayOrder(1);
    ads->getAds();  // the worker posts; launch goes on at once
}
