package android.os;

/** Stand-in: an activity's saved state (always empty here). */
public final class Bundle {}
