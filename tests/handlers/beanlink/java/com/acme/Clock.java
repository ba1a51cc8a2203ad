package com.acme;

/** A bean with every accessor kind: get and set, is, indexed get and set, and plain methods. */
public class Clock {
    private String name = "";
    private String firstName = "";
    private boolean visible;
    private final String[] items = new String[4];
    private int ticks;

    public Clock() {
    }

    public String getName() {
        return name;
    }

    public void setName(String name) {
        this.name = name;
    }

    public String getFirstName() {
        return firstName;
    }

    public boolean isVisible() {
        return visible;
    }

    public String getItem(int i) {
        return items[i];
    }

    public void setItem(int i, String value) {
        items[i] = value;
    }

    public int tick(int steps, String reason) {
        ticks += steps;
        return ticks;
    }

    public void reset() {
        ticks = 0;
    }
}
