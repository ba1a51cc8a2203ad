package com.acme.widgets.with.a.rather.lengthy.group.name;

/** A bean whose manifest name is long enough to be continued on a second line. */
public class LongNamedWidget {
    public int getSize() {
        return 3;
    }
}
