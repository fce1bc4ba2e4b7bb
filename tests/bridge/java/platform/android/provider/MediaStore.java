package android.provider;

import android.net.Uri;

/** Stand-in: the media store's names, as the platform spells them. */
public final class MediaStore {
    private MediaStore() {}

    public interface MediaColumns {
        String DATA = "_data";
        String DISPLAY_NAME = "_display_name";
        String MIME_TYPE = "mime_type";
        String DATE_ADDED = "date_added";
        String DATE_MODIFIED = "date_modified";
        String RELATIVE_PATH = "relative_path";
        String IS_PENDING = "is_pending";
    }

    public static final class Images {
        private Images() {}

        public interface ImageColumns extends MediaColumns {
            String DATE_TAKEN = "datetaken";
        }

        public static final class Media implements ImageColumns {
            public static final Uri EXTERNAL_CONTENT_URI = Uri.parse("content://media/external/images/media");

            private Media() {}
        }
    }
}
