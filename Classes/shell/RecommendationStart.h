#pragma once
// The recommendation fetch that launch starts: the shared fetcher gets its
// server address (the build's, or the one the desktop program was given) and
// request, and its worker posts while launch goes on.

// The server endpoint the fetcher posts to (the host is a build setting).
const char* recommendationEndpoint();

// Configures the shared fetcher and starts its background fetch; returns at once.
void startRecommendationFetch();
