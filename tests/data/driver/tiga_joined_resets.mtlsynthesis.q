control: A[] A<>TBA.S1

control: A[] A<>TBA.S2

control: A[] A<>TBA.S3

control: A[] A<>TBA.S4

control: A[] A<>TBA.S5

control: A[] A<>TBA.S6

control: A[] A<>TBA.S7

control: A[] A<>TBA.S8

control: A[] A<>TBA.S9

control: A[] A<>TBA.S10

control: A[] A<>TBA.S11

control: A[] A<>TBA.S12

control: A[] A<>TBA.S13

