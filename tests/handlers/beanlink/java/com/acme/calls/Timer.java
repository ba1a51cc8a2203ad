package com.acme.calls;

/** A bean with one read-write long property and one method, described by its own BeanInfo. */
public class Timer {
    private long time;

    public long getTime() {
        return time;
    }

    public void setTime(long time) {
        this.time = time;
    }

    public void reset() {
        time = 0;
    }
}
