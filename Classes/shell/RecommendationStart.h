#pragma once
// The recommendation fetch that launch starts. The fetcher itself is not in
// the app yet: until it is, this starts nothing and says nothing.

// The server endpoint the fetcher posts to (the host is a build setting).
const char* recommendationEndpoint();

// Configures the shared fetcher and starts its background fetch; returns at once.
void startRecommendationFetch();
