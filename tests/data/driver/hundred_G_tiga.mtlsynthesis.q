control: A[] A<>TBA.S1

control: A[] A<>TBA.S2

