package com.acme.plain;

/** A class in an archive whose manifest declares no bean. */
public class Gear {
    public String getText() {
        return "gear";
    }
}
