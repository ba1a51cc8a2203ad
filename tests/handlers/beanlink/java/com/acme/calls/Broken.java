package com.acme.calls;

import java.util.Iterator;

/** Its iterator gives one element and then fails. */
public class Broken {
    public Iterator<String> iterator() {
        return new Iterator<String>() {
            private int given;

            @Override
            public boolean hasNext() {
                return true;
            }

            @Override
            public String next() {
                if (given++ == 0) {
                    return "first";
                }
                throw new IllegalStateException("broken");
            }
        };
    }
}
