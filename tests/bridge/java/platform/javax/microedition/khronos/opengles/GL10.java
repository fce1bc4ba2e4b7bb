package javax.microedition.khronos.opengles;

/** Stand-in: the GL handle a renderer is given (unused: the native side draws). */
public interface GL10 {}
