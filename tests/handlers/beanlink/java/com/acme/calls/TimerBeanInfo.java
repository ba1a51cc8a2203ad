package com.acme.calls;

import java.beans.IntrospectionException;
import java.beans.MethodDescriptor;
import java.beans.PropertyDescriptor;
import java.beans.SimpleBeanInfo;

/** Leaves out what Object brings along, so the bean shows exactly its own members. */
public class TimerBeanInfo extends SimpleBeanInfo {
    @Override
    public PropertyDescriptor[] getPropertyDescriptors() {
        try {
            return new PropertyDescriptor[] {new PropertyDescriptor("time", Timer.class)};
        } catch (IntrospectionException e) {
            return null;
        }
    }

    @Override
    public MethodDescriptor[] getMethodDescriptors() {
        try {
            return new MethodDescriptor[] {
                new MethodDescriptor(Timer.class.getMethod("getTime")),
                new MethodDescriptor(Timer.class.getMethod("setTime", long.class)),
                new MethodDescriptor(Timer.class.getMethod("reset")),
            };
        } catch (NoSuchMethodException e) {
            return null;
        }
    }
}
