package javax.microedition.khronos.egl;

/** Stand-in: the surface's EGL configuration. */
public abstract class EGLConfig {}
